#include "app/report_pdf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "analysis/data_notes.h"
#include "app/gui_for_writing.h"
#include "app/qt_text.h"
#include "app/saved_file.h"
#include "app/version.h"
#include "base/money.h"
#include "base/program_error.h"
#include "base/visible_text.h"
#include "platform/system.h"

namespace arrevance {
namespace {

// The territories that print on US Letter (the Unicode CLDR's list).
constexpr std::array kLetterTerritories = {
    QLocale::Belize,     QLocale::Canada,     QLocale::Chile,        QLocale::Colombia,  QLocale::CostaRica,
    QLocale::Guatemala,  QLocale::Mexico,     QLocale::Nicaragua,    QLocale::Panama,    QLocale::Philippines,
    QLocale::PuertoRico, QLocale::ElSalvador, QLocale::UnitedStates, QLocale::Venezuela,
};

std::string Difference(const TenancyCheck& check, char separator) {
  try {
    return (check.calculated - check.stored).ToText(separator);
  } catch (const OverflowError&) {
    return "beyond the range of amounts";
  }
}

class ReportDocument {
 public:
  ReportDocument(const PdfFrame& frame, const PdfBody& body, QPaintDevice& device, const QFont& font) {
    doc_.setDocumentMargin(0);
    doc_.setDefaultFont(font);
    // A word longer than its line (a reference without blanks) is broken
    // where the line ends rather than pushed past it.
    QTextOption option = doc_.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc_.setDefaultTextOption(option);
    // Laid out once, when it is all there (a table laid out again after
    // every cell takes minutes for a few hundred rows).
    QTextCursor cursor(&doc_);
    cursor.beginEditBlock();
    Header(cursor, frame, font);
    body(cursor, font);
    cursor.endEditBlock();
    doc_.documentLayout()->setPaintDevice(&device);
  }

  QTextDocument& document() { return doc_; }

  // The variance report's own content.
  static void VarianceBody(QTextCursor& cursor, const PdfReport& report, const QFont& font) {
    Variances(cursor, report, font);
    Notes(cursor, report, font);
  }

 private:
  static QTextCharFormat Bold(const QFont& font, double scale = 1.0) { return PdfBold(font, scale); }
  static double LineHeight(const QFont& font) { return PdfLineHeight(font); }

  static QTextBlockFormat Spaced(double before) {
    QTextBlockFormat format;
    format.setTopMargin(before);
    return format;
  }

  static void Header(QTextCursor& cursor, const PdfFrame& frame, const QFont& font) {
    const double line = LineHeight(font);
    cursor.setBlockFormat(Spaced(0));
    cursor.insertText(Q(frame.title), Bold(font, 1.6));
    cursor.insertBlock(Spaced(line * 0.6), QTextCharFormat());
    cursor.insertText(QStringLiteral("Database: ") + Q(VisibleText(frame.database_path)));
    for (const std::string& header_line : frame.header_lines) {
      cursor.insertBlock(Spaced(0));
      cursor.insertText(Q(VisibleText(header_line)));
    }
    cursor.insertBlock(Spaced(line));
  }

  static void Variances(QTextCursor& cursor, const PdfReport& report, const QFont& font) {
    std::vector<const TenancyCheck*> rows;
    for (const TenancyCheck& check : report.checks) {
      if (check.Differs()) rows.push_back(&check);
    }
    if (rows.empty()) {
      cursor.insertText(Q(kNoVariancesReport));
      return;
    }
    QTextTableFormat format;
    format.setHeaderRowCount(1);
    format.setCellSpacing(0);
    format.setCellPadding(LineHeight(font) * 0.15);
    format.setBorder(0);
    format.setTopMargin(LineHeight(font) * 0.5);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints(
        {QTextLength(QTextLength::PercentageLength, 40), QTextLength(QTextLength::PercentageLength, 20),
         QTextLength(QTextLength::PercentageLength, 20), QTextLength(QTextLength::PercentageLength, 20)});
    QTextTable* table = cursor.insertTable(static_cast<int>(rows.size()) + 1, 4, format);
    const std::array<const char*, 4> headings = {"Reference", "Recorded", "Calculated", "Difference"};
    for (std::size_t c = 0; c < headings.size(); ++c) {
      Cell(*table, 0, static_cast<int>(c), QString::fromUtf8(headings[c]), Bold(font));
    }
    const char sep = report.decimal_separator;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const int r = static_cast<int>(i) + 1;
      const TenancyCheck& check = *rows[i];
      Cell(*table, r, 0, Q(VisibleText(check.reference)), {});
      Cell(*table, r, 1, Q(check.stored.ToText(sep)), {});
      Cell(*table, r, 2, Q(check.calculated.ToText(sep)), {});
      Cell(*table, r, 3, Q(Difference(check, sep)), {});
    }
    cursor.movePosition(QTextCursor::End);
  }

  // Amounts (every column but the first) are aligned right; the heading row
  // is shaded, and every other row lightly, to follow a row across.
  static void Cell(QTextTable& table, int row, int column, const QString& text, const QTextCharFormat& format) {
    QTextTableCell place = table.cellAt(row, column);
    if (row == 0 || row % 2 == 0) {
      QTextCharFormat shade = place.format();
      shade.setBackground(QColor(row == 0 ? 0xDD : 0xF2, row == 0 ? 0xDD : 0xF2, row == 0 ? 0xDD : 0xF2));
      place.setFormat(shade);
    }
    QTextCursor cell = place.firstCursorPosition();
    QTextBlockFormat block;
    block.setAlignment(column == 0 ? Qt::AlignLeft : Qt::AlignRight);
    // An amount is never broken; a reference longer than its column wraps
    // within it (anywhere, if it has no blanks), so that the amounts keep
    // their columns on the page whatever the reference.
    block.setNonBreakableLines(column != 0);
    cell.setBlockFormat(block);
    cell.insertText(text, format);
  }

  static void Notes(QTextCursor& cursor, const PdfReport& report, const QFont& font) {
    const double line = LineHeight(font);
    cursor.insertBlock(Spaced(line), QTextCharFormat());
    cursor.insertText(Q(kNotesHeading), Bold(font));
    for (const std::string& note : report.notes) {
      cursor.insertBlock(Spaced(line * 0.25), QTextCharFormat());
      cursor.insertText(Q(note));
    }
  }

  QTextDocument doc_;
};

// Draws the report's pages on writer, each with its page number under it.
bool DrawPages(QPdfWriter& writer, const PdfFrame& frame, const PdfBody& fill, const QFont& font) {
  ReportDocument content(frame, fill, writer, font);
  return DrawNumberedPages(content.document(), writer, font);
}

}  // namespace

PaperSize PaperSizeOf(const QLocale& locale) {
  if (locale.measurementSystem() == QLocale::ImperialUSSystem) return PaperSize::kLetter;
  const QLocale::Territory territory = locale.territory();
  const bool letter =
      std::find(kLetterTerritories.begin(), kLetterTerritories.end(), territory) != kLetterTerritories.end();
  return letter ? PaperSize::kLetter : PaperSize::kA4;
}

PaperSize SystemPaperSize() { return PaperSizeOf(QLocale::system()); }

std::string PageNumberText(int page, int pages) {
  return "Page " + std::to_string(page) + " of " + std::to_string(pages);
}

bool DrawNumberedPages(QTextDocument& document, QPagedPaintDevice& device, const QFont& font) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // Laid out on the device itself, at its resolution, so that the fonts are
  // measured as they are drawn: across the page inside its margins, and
  // down to the room the page number leaves.
  const QRectF area(QPointF(0, 0), device.pageLayout().paintRectPixels(device.logicalDpiX()).size());
  const double footer = QFontMetricsF(font, &device).height() * 2;
  const double body = area.height() - footer;
  document.documentLayout()->setPaintDevice(&device);
  document.setPageSize(QSizeF(area.width(), body));
  const int pages = document.pageCount();
  for (int page = 0; page < pages; ++page) {
    if (page > 0 && !device.newPage()) return false;
    painter.save();
    painter.translate(0, -page * body);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, page * body, area.width(), body);
    painter.setClipRect(context.clip);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
    painter.setFont(font);
    painter.drawText(QRectF(0, body, area.width(), footer), Qt::AlignHCenter | Qt::AlignBottom,
                     Q(PageNumberText(page + 1, pages)));
  }
  return painter.end();
}

Status WriteReportPdf(const PdfReport& report, const std::string& path, PaperSize paper) {
  assert(report.decimal_separator < '0' || report.decimal_separator > '9');
  PdfFrame frame{kPdfTitle, report.database_path, {"Checked: " + PdfLocalDateTime(report.checked_at)}};
  // The program and the file's fingerprint, where the history took them.
  for (const std::string* text : {&report.program_line, &report.file_line}) {
    if (!text->empty()) frame.header_lines.push_back(*text);
  }
  frame.header_lines.push_back(report.summary);
  return WritePdfDocument(
      frame, [&report](QTextCursor& cursor, const QFont& font) { ReportDocument::VarianceBody(cursor, report, font); },
      path, paper);
}

QTextCharFormat PdfBold(const QFont& font, double scale) {
  QTextCharFormat format;
  QFont bold = font;
  bold.setBold(true);
  bold.setPointSizeF(font.pointSizeF() * scale);
  format.setFont(bold);
  return format;
}

// In the document's own units, in which its margins and paddings are given
// (the layout scales them to the device as it does the text).
double PdfLineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

std::string PdfLocalDateTime(std::time_t when) {
  const std::tm local = platform::LocalTime(when);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return std::string(text, n);
}

Status WritePdfDocument(const PdfFrame& frame, const PdfBody& body, const std::string& path, PaperSize paper) {
  if (IsTheDatabase(Q(path), Q(frame.database_path))) {
    return Status::Failed("it is the database the report came from");
  }
  if (std::optional<std::string> refused = RefusedTarget(Q(path))) return Status::Failed(std::move(*refused));
  const GuiForWriting gui;
  if (!GuiForWriting::Ready()) return Status::Failed("no font was found to draw the report with");

  // Drawn in memory first, then saved whole (saved_file.h).
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&pdf);
    writer.setPageSize(QPageSize(paper == PaperSize::kLetter ? QPageSize::Letter : QPageSize::A4));
    writer.setPageOrientation(frame.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(18, 18, 18, 14), QPageLayout::Millimeter);
    writer.setTitle(Q(frame.title) + QStringLiteral(": ") + Q(VisibleText(frame.database_path)));
    writer.setCreator(QStringLiteral("Arrevance ") + QString::fromUtf8(kProgramVersion));
    QFont font;
    font.setPointSizeF(10);
    // Letters as they are: no ligature stands for "ff" or "fi", so that the
    // text copied or searched in the file is the text written.
    font.setStyleStrategy(QFont::PreferNoShaping);
    if (!DrawPages(writer, frame, body, font)) return Status::Failed("the PDF could not be drawn");
  }
  return SaveWholeFile(Q(path), pdf.data());
}

}  // namespace arrevance
