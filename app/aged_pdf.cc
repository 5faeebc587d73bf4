/*
 * Lays the aged report out as a landscape PDF. WriteAgedPdf prepares the page frame and hands
 * WritePdfDocument a callback; Body then writes through the cursor it is given, first the table
 * from MakeAgedTable, then the credits, the notes and the summary. The order of the cursor's moves
 * is the order on the page.
 */
#include "app/aged_pdf.h"

#include <QColor>
#include <QFont>
#include <QTextCursor>
#include <QTextTable>
#include <cassert>

#include "app/aged_report.h"
#include "app/qt_text.h"

namespace arrevance {

namespace {

// One cell: the heading row and the totals bold and shaded, every other row
// lightly shaded to follow a row across; a row is one line, never split
// between pages.
void Cell(QTextTable& table, int row, int column, const std::string& text, bool right, bool emphasised,
          const QFont& font) {
  QTextTableCell place = table.cellAt(row, column);
  // Even rows get the light grey 0xF2, so of the tenancies, which start at row 1, the second,
  // fourth and so on are shaded. Emphasis wins over the stripe, whichever row the totals fall on.
  if (emphasised || row % 2 == 0) {
    QTextCharFormat shade = place.format();
    const int grey = emphasised ? 0xDD : 0xF2;
    shade.setBackground(QColor(grey, grey, grey));
    place.setFormat(shade);
  }
  QTextCursor cursor = place.firstCursorPosition();
  QTextBlockFormat block;
  block.setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
  block.setNonBreakableLines(true);
  cursor.setBlockFormat(block);
  cursor.insertText(Q(text), emphasised ? PdfBold(font) : QTextCharFormat());
}

// Spacing is measured in line heights of font, so it keeps its proportions when the font changes.
void Body(QTextCursor& cursor, const AgedPdfReport& pdf, const QFont& font) {
  const AgedTable table = MakeAgedTable(pdf.report, pdf.decimal_separator);
  const double line = PdfLineHeight(font);
  QTextTableFormat format;
  format.setHeaderRowCount(1);
  format.setCellSpacing(0);
  format.setCellPadding(line * 0.15);
  format.setBorder(0);
  format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  const int columns = static_cast<int>(table.headings.size());
  // Two rows more than there are tenancies: with 3 tenancies the grid has 5 rows, the headings in
  // row 0, the tenancies in 1 to 3 and the totals in 4.
  QTextTable* grid = cursor.insertTable(static_cast<int>(table.rows.size()) + 2, columns, format);
  for (int c = 0; c < columns; ++c) {
    const auto column = static_cast<std::size_t>(c);
    Cell(*grid, 0, c, table.headings[column], table.right_aligned[column], true, font);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      Cell(*grid, static_cast<int>(r) + 1, c, table.rows[r][column], table.right_aligned[column], false, font);
    }
    Cell(*grid, static_cast<int>(table.rows.size()) + 1, c, table.totals[column], table.right_aligned[column], true,
         font);
  }
  // insertTable leaves the cursor in the first cell; without this move the text below would be
  // written inside the table.
  cursor.movePosition(QTextCursor::End);

  QTextBlockFormat spaced;
  spaced.setTopMargin(line);
  cursor.insertBlock(spaced, QTextCharFormat());
  cursor.insertText(QStringLiteral("In credit:"), PdfBold(font));
  QTextBlockFormat close;
  close.setTopMargin(line * 0.25);
  for (const std::vector<std::string>& credit : table.credits) {
    std::string text;
    // The gap is added only once text holds something, so a line does not begin with it.
    for (const std::string& cell : credit) text += (text.empty() ? "" : "   ") + cell;
    // The plain character format stops the bold of "In credit:" from carrying on into this line.
    cursor.insertBlock(close, QTextCharFormat());
    cursor.insertText(Q(text));
  }
  for (const std::string& note : table.notes) {
    cursor.insertBlock(close, QTextCharFormat());
    cursor.insertText(Q(note));
  }
  cursor.insertBlock(spaced, QTextCharFormat());
  cursor.insertText(Q(AgeingSummaryLine(pdf.report, pdf.decimal_separator)));
}

}  // namespace

Status WriteAgedPdf(const AgedPdfReport& report, const std::string& path, PaperSize paper) {
  // A digit as separator would run into the digits of the amounts and make them unreadable.
  assert(report.decimal_separator < '0' || report.decimal_separator > '9');
  PdfFrame frame;
  frame.title = kAgedPdfTitle;
  frame.database_path = report.database_path;
  frame.header_lines = {"As of: " + AgeingDayText(report.report.as_of), "Made: " + PdfLocalDateTime(report.made_at)};
  frame.landscape = true;
  return WritePdfDocument(
      frame, [&report](QTextCursor& cursor, const QFont& font) { Body(cursor, report, font); }, path, paper);
}

}  // namespace arrevance
