/*
 * Builds a tenancy statement as one HTML string, lets a QTextDocument lay it out, and draws it as
 * a PDF in memory that is saved only after drawing succeeds. WriteStatementPdf sets the order:
 * refuse a bad target, make sure Qt can draw, build the document, draw, save. Texts of the
 * database pass through Html before they enter the markup; fixed words and formatted amounts go in
 * as they are.
 */
#include "app/statement_pdf.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <string_view>

#include "app/explanation_table.h"
#include "app/gui_for_writing.h"
#include "app/locale_amount.h"
#include "app/qt_text.h"
#include "app/saved_file.h"
#include "app/version.h"
#include "base/program_error.h"
#include "base/visible_text.h"

namespace arrevance {
namespace {

// Text of the database, escaped (controls made visible, then HTML's own),
// its line breaks kept.
QString Html(std::string_view text) {
  // The line breaks become tags only after escaping; done earlier, the tags themselves would be
  // escaped and printed as text.
  QString html = Q(VisibleText(text, LineBreaks::kKept)).toHtmlEscaped();
  // The pair goes first: replacing the lone line feed first would leave a carriage return before
  // each tag.
  html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  return html;
}

// Takes markup, not plain text: the caller must already have escaped anything that came from the
// database.
QString Cell(const QString& html, bool amount) {
  // A date or an amount is never broken across lines.
  return amount ? QStringLiteral("<td align=\"right\" nowrap>%1</td>").arg(html)
                : QStringLiteral("<td nowrap>%1</td>").arg(html);
}

// The headings of columns amounts_from to amounts_to (amounts) to the right.
QString HeadingRow(std::initializer_list<const char*> headings, int amounts_from, int amounts_to) {
  // In the table's head, so that it is repeated on every page the table
  // continues on.
  QString row = QStringLiteral("<thead><tr>");
  int column = 0;
  for (const char* heading : headings) {
    // Columns count from 0 and both bounds are included: with 2 and 6, "From" and "To" go left and
    // the five amounts right.
    row += QStringLiteral("<th align=\"%1\">%2</th>")
               .arg(column >= amounts_from && column <= amounts_to ? QStringLiteral("right") : QStringLiteral("left"),
                    QString::fromUtf8(heading));
    ++column;
  }
  return row + QStringLiteral("</tr></thead>");
}

QString PeriodsTable(const TenancyExplanation& explanation) {
  QString html = QStringLiteral("<h3>Rent periods</h3>");
  if (explanation.periods.empty()) return html + QStringLiteral("<p>None.</p>");
  html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"0.5\">");
  html +=
      HeadingRow({"From", "To", "Rent due", "Extra charges", "Paid", "Extra charges paid", "Running balance"}, 2, 6);
  Money running;
  for (const PeriodExplanation& period : explanation.periods) {
    const RentPeriod& p = period.calculated;
    // Added before the row is written, so each row's running balance includes its own period.
    running += p.balance;
    html += QStringLiteral("<tr>");
    html += Cell(Html(ExplanationDate(p.period_from)), false);
    html += Cell(Html(ExplanationDate(p.period_to)), false);
    // The credit mark sits in the amount's own cell, which does not wrap, so the two stay on one
    // line.
    html += Cell(LocaleAmount(p.rent_due) + (p.credit ? QStringLiteral(" CR") : QString()), true);
    html += Cell(LocaleAmount(p.extra_charges), true);
    html += Cell(LocaleAmount(p.paid), true);
    html += Cell(LocaleAmount(p.extra_charges_paid), true);
    html += Cell(LocaleOwing(running), true);
    html += QStringLiteral("</tr>");
  }
  return html + QStringLiteral("</table>");
}

QString ReceiptsTable(const TenancyExplanation& explanation) {
  QString html = QStringLiteral("<h3>Receipts</h3>");
  if (explanation.receipt_rows.empty()) return html + QStringLiteral("<p>None.</p>");
  html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"0.5\">");
  html += HeadingRow({"Date", "Receipt no.", "Revenue group", "Amount", "Counted as"}, 3, 3);
  for (const ExplainedReceipt& receipt : explanation.receipt_rows) {
    html += QStringLiteral("<tr>");
    // A missing date, group or amount still gets an empty cell, or the later values would slide
    // under the wrong headings.
    html += Cell(receipt.date ? Html(ExplanationDate(*receipt.date)) : QString(), false);
    html += Cell(Html(receipt.number), false);
    html += Cell(Html(receipt.group.value_or(std::string())), false);
    html += Cell(receipt.amount ? LocaleAmount(*receipt.amount) : QString(), true);
    QString use;
    switch (receipt.use) {
      case ReceiptUse::kRent: use = QStringLiteral("rent"); break;
      case ReceiptUse::kExtraCharges: use = QStringLiteral("extra charges"); break;
      case ReceiptUse::kNotCounted: use = QStringLiteral("not counted: ") + Html(receipt.why_not_counted); break;
    }
    // Written without Cell because this column may wrap: a long reason for not counting a receipt
    // would otherwise widen the table.
    html += QStringLiteral("<td align=\"left\">%1</td>").arg(use);
    html += QStringLiteral("</tr>");
  }
  return html + QStringLiteral("</table>");
}

}  // namespace

// Page numbers are drawn in the document's default font, so they match the body text.
bool PrintStatementDocument(QTextDocument& document, QPagedPaintDevice& device) {
  return DrawNumberedPages(document, device, document.defaultFont());
}

std::unique_ptr<QTextDocument> StatementDocument(const TenancyStatement& statement) {
  const TenancyParties& parties = statement.parties;
  const TenancyExplanation& explanation = statement.explanation;
  QString html = QStringLiteral("<html><body>");
  if (!parties.company_name.empty()) {
    html += QStringLiteral("<p><b><span style=\"font-size:14pt\">%1</span></b>").arg(Html(parties.company_name));
    if (!parties.company_address.empty()) html += QStringLiteral("<br>") + Html(parties.company_address);
    html += QStringLiteral("</p>");
  }
  html += QStringLiteral("<h2>%1</h2>").arg(QString::fromUtf8(kStatementTitle));
  // The conversion uses local time, so the date printed is the local day of made_at.
  const QDate made = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(statement.made_at)).date();
  // Both values are put in by one call, so a reference that itself contains "%1" is printed
  // unchanged.
  html += QStringLiteral("<p>Date: %1<br>Tenancy: %2</p>")
              .arg(QLocale().toString(made, QLocale::LongFormat).toHtmlEscaped(), Html(explanation.reference));
  if (!parties.tenant_name.empty() || !parties.tenant_address.empty()) {
    html += QStringLiteral("<p>");
    if (!parties.tenant_name.empty()) html += QStringLiteral("<b>%1</b>").arg(Html(parties.tenant_name));
    if (!parties.tenant_address.empty()) {
      // The break is needed only between a name and an address; an address alone starts the
      // paragraph.
      if (!parties.tenant_name.empty()) html += QStringLiteral("<br>");
      html += Html(parties.tenant_address);
    }
    html += QStringLiteral("</p>");
  }
  html += PeriodsTable(explanation);
  html += ReceiptsTable(explanation);
  const Money owing = explanation.calculated_owing;
  // The wording carries the sign: -25 reads "In credit" with 25, while zero counts as "Amount
  // owing".
  html += QStringLiteral("<h3>%1: %2</h3>")
              .arg(owing < Money::Zero() ? QStringLiteral("In credit") : QStringLiteral("Amount owing"),
                   LocaleAmount(owing < Money::Zero() ? owing.Abs() : owing));
  html += QStringLiteral(
              "<p><small>Each receipt is allocated to the rent periods oldest first. Prepared with Arrevance "
              "%1.</small></p>")
              .arg(QString::fromUtf8(kProgramVersion));
  html += QStringLiteral("</body></html>");

  auto document = std::make_unique<QTextDocument>();
  QFont font;
  font.setPointSizeF(10);
  // Letters as they are, so that the text copied or searched is the text
  // written.
  font.setStyleStrategy(QFont::PreferNoShaping);
  document->setDefaultFont(font);
  document->setHtml(html);
  return document;
}

Status WriteStatementPdf(const TenancyStatement& statement, const std::string& path, PaperSize paper) {
  // SaveWholeFile repeats the checks of RefusedTarget but not this one, so this comparison is what
  // keeps the statement from replacing its own database here.
  if (IsTheDatabase(Q(path), Q(statement.database_path))) {
    return Status::Failed("it is the database the statement came from");
  }
  if (std::optional<std::string> refused = RefusedTarget(Q(path))) return Status::Failed(std::move(*refused));
  // Declared before the document and the writer so that it outlives them: fonts and text layout
  // need a Qt GUI application.
  const GuiForWriting gui;
  if (!GuiForWriting::Ready()) return Status::Failed("no font was found to draw the statement with");
  const std::unique_ptr<QTextDocument> document = StatementDocument(statement);
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  {
    // The inner scope destroys the writer before the buffer's bytes are read below.
    QPdfWriter writer(&pdf);
    writer.setPageSize(QPageSize(paper == PaperSize::kLetter ? QPageSize::Letter : QPageSize::A4));
    // Left, top, right and bottom. The page number is drawn inside these margins, in room that
    // DrawNumberedPages takes from the body.
    writer.setPageMargins(QMarginsF(18, 18, 18, 14), QPageLayout::Millimeter);
    writer.setTitle(QString::fromUtf8(kStatementTitle) + QStringLiteral(": ") +
                    Q(VisibleText(statement.explanation.reference)));
    writer.setCreator(QStringLiteral("Arrevance ") + QString::fromUtf8(kProgramVersion));
    // A failure here returns before anything is saved, so a file already at path keeps its
    // contents.
    if (!PrintStatementDocument(*document, writer)) return Status::Failed("the PDF could not be drawn");
  }
  return SaveWholeFile(Q(path), pdf.data());
}

}  // namespace arrevance
