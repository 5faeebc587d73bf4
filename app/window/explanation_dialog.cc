/*
 * Builds the whole dialog in the constructor from one ExplanationTable: the facts, the period
 * grid, the notes and the receipts, with the plain text for the clipboard made at the same time.
 * The tenancy's notes and the statement arrive later through their setters, which reveal widgets
 * created hidden. Saving and printing both work from the stored statement and report on one status
 * line. FillGrid must run before the first differing row is selected, and scrolling to that row
 * waits for showEvent.
 */
#include "app/window/explanation_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "app/report_pdf.h"
#include "app/statement_pdf.h"
#include "app/window/print_support.h"
#include "app/window/screen_text.h"
#include "base/visible_text.h"
#include "errors/message_sink.h"

namespace arrevance {
namespace {

// The grids' rows: one line of text high, as a spreadsheet's.
int RowHeight(const QTableWidget& grid) { return grid.fontMetrics().height() + 6; }

// Fixed rows of one height let the constructor work out the grid's full height as the row count
// times the default section size.
void FixRowHeight(QTableWidget& grid) {
  grid.verticalHeader()->setDefaultSectionSize(RowHeight(grid));
  grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

// A recorded figure that differs from the calculated one: shaded, in bold,
// legible on a light or a dark theme alike.
const QColor kDifferingBackground(255, 224, 178);
const QColor kDifferingForeground(0, 0, 0);

// The calculated column each recorded one is compared with.
std::size_t CalculatedCounterpart(std::size_t recorded_column) {
  // The tip on a shaded cell takes its figure from the column returned here. A recorded column
  // without a case of its own is compared with the balance, so a new one that has another
  // counterpart needs its case.
  switch (recorded_column) {
    case kRecordedPaidColumn: return kPaidColumn;
    case kRecordedExtraChargesPaidColumn: return kExtraChargesPaidColumn;
    default: return kBalanceColumn;
  }
}

// Paints a shaded cell of the selected row with its shading, framed in the
// selection's colour, so that the shading stays visible when it is selected.
class ShadingKeepingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant background = index.data(Qt::BackgroundRole);
    // A cell without shading, or one not selected, needs no special care and is painted as usual.
    if (!background.isValid() || !option.state.testFlag(QStyle::State_Selected)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // With the selected state removed from a copy of the option, the base class paints the cell's
    // own background instead of the selection's. The frame below then shows that the row is
    // selected.
    QStyleOptionViewItem plain = option;
    plain.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, plain, index);
    painter->save();
    painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
    // The pen is 2 wide and centred on the line it draws, so the rectangle is drawn 1 inside the
    // cell to keep the frame from spilling over its neighbours.
    painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    painter->restore();
  }
};

// Each piece of text as shown: one line, what would act escaped.
QString Utf8(std::string_view text) { return QString::fromStdString(VisibleText(text)); }

}  // namespace

frmExplanation::frmExplanation(const ExplanationTable& table, QWidget* parent)
    : QDialog(parent), text_(ExplanationText(table)) {
  setObjectName(QStringLiteral("frmExplanation"));
  // Both branches yield a temporary string, which this reference keeps alive to the end of the
  // constructor. The first fact's value names the tenancy in the title; without facts that part is
  // empty.
  const std::string& reference = table.facts.empty() ? std::string() : table.facts.front().value;
  setWindowTitle(QStringLiteral("%1 - explanation of %2").arg(QString::fromUtf8(kApplicationTitle), Utf8(reference)));
  setSizeGripEnabled(true);

  auto* facts = new QFormLayout;
  for (const ExplanationFact& fact : table.facts) {
    auto* value = new QLabel(Utf8(fact.value), this);
    value->setObjectName(QStringLiteral("lbl") + Utf8(fact.name));
    // Plain text keeps Qt from taking a recorded value that looks like markup for rich text.
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    facts->addRow(Utf8(fact.label + ":"), value);
  }

  auto* grid = new QTableWidget(this);
  grid->setObjectName(QStringLiteral("grdPeriods"));
  // The view does not take ownership of its delegate; the grid as parent is what deletes it.
  grid->setItemDelegate(new ShadingKeepingDelegate(grid));
  FillGrid(table, *grid);
  grid_ = grid;
  // Row i of the grid shows periods[i], so the index found here is also the grid row: with the
  // first two periods unmarked and the third marked it is 2. The row of totals is not searched,
  // and with no marked period the value stays -1, which turns off both the selection here and the
  // scrolling in showEvent.
  for (std::size_t i = 0; i < table.periods.size(); ++i) {
    if (table.periods[i].marked) {
      first_differing_row_ = static_cast<int>(i);
      break;
    }
  }
  if (first_differing_row_ >= 0) {
    grid->setCurrentCell(first_differing_row_, 0);
    grid->selectRow(first_differing_row_);
  }

  auto* notes = new QLabel(this);
  notes->setObjectName(QStringLiteral("lblNotes"));
  notes->setTextFormat(Qt::PlainText);
  notes->setWordWrap(true);
  QStringList note_lines;
  for (const std::string& note : table.notes) note_lines << Utf8(note);
  if (table.totals.marked) {
    note_lines << QStringLiteral(
        "Shaded: a figure of the row's own that differs; its tip says what the calculation "
        "gives.");
  }
  notes->setText(note_lines.join(QLatin1Char('\n')));
  notes->setVisible(!note_lines.isEmpty());

  auto* receipts_heading = new QLabel(QStringLiteral("Receipts:"), this);
  auto* receipts = new QTableWidget(this);
  receipts->setObjectName(QStringLiteral("grdReceipts"));
  FillReceipts(table, *receipts);
  auto* receipt_totals = new QLabel(Utf8(table.receipt_totals), this);
  receipt_totals->setObjectName(QStringLiteral("lblReceiptTotals"));
  receipt_totals->setTextFormat(Qt::PlainText);

  tenancy_notes_ = new QLabel(this);
  tenancy_notes_->setObjectName(QStringLiteral("lblTenancyNotes"));
  tenancy_notes_->setTextFormat(Qt::PlainText);
  tenancy_notes_->setWordWrap(true);
  tenancy_notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Hidden until SetTenancyNotes brings some text; the status line below stays hidden until a
  // statement has been saved or printed.
  tenancy_notes_->hide();
  statement_status_ = new QLabel(this);
  statement_status_->setObjectName(QStringLiteral("lblStatementStatus"));
  statement_status_->setTextFormat(Qt::PlainText);
  statement_status_->hide();

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
  copy->setObjectName(QStringLiteral("cmdCopyExplanation"));
  // Push buttons in a dialog are auto-default, so Enter would press whichever has the focus.
  // Turning this off for the action buttons leaves Enter to Close, the default button.
  copy->setAutoDefault(false);
  save_statement_ = buttons->addButton(QString::fromUtf8("Save &statement as PDF\u2026"), QDialogButtonBox::ActionRole);
  save_statement_->setObjectName(QStringLiteral("cmdSaveStatement"));
  save_statement_->setAutoDefault(false);
  save_statement_->hide();
  print_statement_ = buttons->addButton(QString::fromUtf8("&Print\u2026"), QDialogButtonBox::ActionRole);
  print_statement_->setObjectName(QStringLiteral("cmdPrintStatement"));
  print_statement_->setAutoDefault(false);
  print_statement_->hide();
  connect(save_statement_, &QPushButton::clicked, this, [this] { SaveStatement(); });
  connect(print_statement_, &QPushButton::clicked, this, [this] { PrintStatement(); });
  // The shortcut belongs to the dialog, not to the button, so it fires even while the button is
  // hidden; PrintStatement therefore checks for itself whether there is a statement and whether
  // printing is possible.
  auto* print_key = new QShortcut(QKeySequence::Print, this);
  connect(print_key, &QShortcut::activated, this, [this] { PrintStatement(); });
  QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
  close->setText(QStringLiteral("C&lose"));
  close->setObjectName(QStringLiteral("cmdClose"));
  close->setDefault(true);
  close->setFocus();
  connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(ScreenText(text_)); });
  // The standard Close button has the reject role, so its click arrives as rejected.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(facts);
  layout->addWidget(grid, 1);
  layout->addWidget(notes);
  layout->addWidget(receipts_heading);
  layout->addWidget(receipts, 1);
  layout->addWidget(receipt_totals);
  layout->addWidget(tenancy_notes_);
  layout->addWidget(statement_status_);
  layout->addWidget(buttons);

  // Large enough for the whole grid where the screen allows; the grid
  // scrolls where it does not.
  const QScreen* screen = parent != nullptr ? parent->screen() : QApplication::primaryScreen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const QMargins margins = layout->contentsMargins();
  // The row header, all columns, the vertical scroll bar and both frame edges: the width at which
  // no column is cut off.
  const int grid_width = grid->verticalHeader()->sizeHint().width() + grid->horizontalHeader()->length() +
                         grid->verticalScrollBar()->sizeHint().width() + 2 * grid->frameWidth();
  const int grid_height = grid->horizontalHeader()->sizeHint().height() +
                          grid->rowCount() * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth() +
                          grid->horizontalScrollBar()->sizeHint().height();
  // Keeps the header and up to six rows in view however small the dialog gets. Three periods make
  // four rows with the totals, so four are kept; twelve make thirteen, so six are.
  grid->setMinimumHeight(grid->horizontalHeader()->sizeHint().height() +
                         std::min(grid->rowCount(), 6) * grid->verticalHeader()->defaultSectionSize());
  // The dialog's hint already counts the grid at its own hint or its minimum, whichever is larger.
  // That share is taken out and the full height put in: a hint of 700 with 200 for the grid and a
  // full height of 500 gives 1000.
  const QSize wanted(grid_width + margins.left() + margins.right(),
                     sizeHint().height() - std::max(grid->sizeHint().height(), grid->minimumHeight()) + grid_height);
  // At most nine tenths of the screen each way, so the fallback of 1024 by 768 allows 922 by 691.
  resize(wanted.boundedTo(available.size() * 9 / 10));
}

void frmExplanation::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Now that the grid has its size.
  if (first_differing_row_ >= 0) {
    grid_->scrollToItem(grid_->item(first_differing_row_, 0), QAbstractItemView::PositionAtCenter);
  }
}

void frmExplanation::FillReceipts(const ExplanationTable& table, QTableWidget& grid) {
  grid.setColumnCount(static_cast<int>(kReceiptColumnCount));
  grid.setRowCount(static_cast<int>(table.receipts.size()));
  QStringList headings;
  for (std::string_view heading : kReceiptHeadings) headings << Utf8(heading);
  grid.setHorizontalHeaderLabels(headings);
  grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid.setSelectionBehavior(QAbstractItemView::SelectRows);
  grid.setWordWrap(false);
  FixRowHeight(grid);
  grid.verticalHeader()->hide();
  grid.horizontalHeader()->setStretchLastSection(true);
  for (std::size_t r = 0; r < table.receipts.size(); ++r) {
    const ReceiptRow& row = table.receipts[r];
    for (std::size_t c = 0; c < kReceiptColumnCount; ++c) {
      auto* item = new QTableWidgetItem(Utf8(row.cells[c]));
      // The vertical flag has to be given again, because setting an alignment replaces the whole
      // of the old one.
      item->setTextAlignment((c == kReceiptAmountColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
      if (!row.counted) {
        // A receipt the totals leave out stands out.
        QFont italic = item->font();
        italic.setItalic(true);
        item->setFont(italic);
      }
      grid.setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  // Comes after the cells are filled, since the widths are measured from their contents, italics
  // included.
  grid.resizeColumnsToContents();
  // Room for one to four rows: an empty list still shows one blank line, and a longer one scrolls.
  grid.setMinimumHeight(grid.horizontalHeader()->sizeHint().height() +
                        std::min(std::max(grid.rowCount(), 1), 4) * RowHeight(grid) + 2 * grid.frameWidth());
}

// May be called again: the new notes replace the old, and text that is empty after trimming hides
// the label, so that it takes no space in the layout.
void frmExplanation::SetTenancyNotes(const std::string& notes) {
  QString text = ScreenText(notes).trimmed();
  tenancy_notes_->setText(text);
  tenancy_notes_->setVisible(!text.isEmpty());
}

// Enables what SaveStatement and PrintStatement otherwise refuse to do. The Print button appears
// only where CanPrint says so, while saving as PDF does not depend on it.
void frmExplanation::SetStatement(TenancyStatement statement) {
  statement_ = std::move(statement);
  save_statement_->show();
  print_statement_->setVisible(CanPrint());
}

void frmExplanation::SaveStatement() {
  // This method is public, so it can be called before SetStatement; it then does nothing.
  if (!statement_) return;
  const QFileInfo database(Utf8(statement_->database_path));
  // For the reference T12 the name is T12-statement- followed by the ISO date on which the
  // statement was made, in local time, and .pdf.
  const QString name =
      QStringLiteral("%1-statement-%2.pdf")
          .arg(Utf8(statement_->explanation.reference),
               QDateTime::fromSecsSinceEpoch(static_cast<qint64>(statement_->made_at)).date().toString(Qt::ISODate));
  // Suggests the database's own folder, or the home directory when its path yields none.
  const QString folder = database.absolutePath().isEmpty() ? QDir::homePath() : database.absolutePath();
  const QString suggested = QDir(folder).filePath(name);
  QString path = choose_file_ ? choose_file_(this, suggested)
                              : QFileDialog::getSaveFileName(this, QStringLiteral("Save statement as PDF"), suggested,
                                                             QStringLiteral("PDF files (*.pdf)"));
  // An empty path means the user cancelled; the status line keeps what it said before.
  if (path.isEmpty()) return;
  // A name typed without a suffix gets one, so "rent" becomes "rent.pdf", while "rent.txt" is left
  // as it is.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
  const Status written = WriteStatementPdf(*statement_, path.toStdString(), SystemPaperSize());
  // Passing both texts to one arg call replaces the two markers in a single pass, so a "%2" that
  // happens to be in the path is not taken for the place of the reason.
  statement_status_->setText(
      !written.ok() ? QStringLiteral("The statement could not be written to %1: %2").arg(path, Utf8(written.reason()))
                    : QStringLiteral("Saved the statement to %1").arg(path));
  statement_status_->show();
}

void frmExplanation::PrintStatement() {
  if (!statement_ || !CanPrint()) return;
  // Held here for the whole of the PrintPages call, because the callback uses the document by
  // reference.
  const std::unique_ptr<QTextDocument> document = StatementDocument(*statement_);
  // print_output_ is empty unless SetPrintOutputForTesting has named a PDF file.
  const bool printed = PrintPages(
      this, QStringLiteral("Print statement of %1").arg(Utf8(statement_->explanation.reference)),
      [&](QPagedPaintDevice& device) { return PrintStatementDocument(*document, device); }, print_output_);
  // The result is a plain yes or no, so the words for a failure give no cause.
  statement_status_->setText(printed ? QStringLiteral("Printed the statement.") : QStringLiteral("Not printed."));
  statement_status_->show();
}

void frmExplanation::FillGrid(const ExplanationTable& table, QTableWidget& grid) {
  // One row more than there are periods: twelve periods make rows 0 to 11, with the totals in row
  // 12.
  const int rows = static_cast<int>(table.periods.size()) + 1;
  grid.setColumnCount(static_cast<int>(kExplanationColumnCount));
  grid.setRowCount(rows);
  QStringList headings;
  for (std::string_view heading : kExplanationHeadings) headings << Utf8(heading);
  grid.setHorizontalHeaderLabels(headings);
  grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid.setSelectionBehavior(QAbstractItemView::SelectRows);
  grid.setWordWrap(false);
  FixRowHeight(grid);

  QStringList row_headings;
  // Fills one row for a period or for the totals alike, so a differing total is shaded and gets
  // its tip in the same way.
  auto fill_row = [&](int r, const ExplanationRow& row) {
    for (std::size_t c = 0; c < kExplanationColumnCount; ++c) {
      auto* item = new QTableWidgetItem(Utf8(row.cells[c]));
      item->setTextAlignment((IsAmountColumn(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
      if (row.differs[c]) {
        item->setBackground(kDifferingBackground);
        item->setForeground(kDifferingForeground);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        // The tip quotes the calculated figure from the same row: a shaded cell in
        // kRecordedPaidColumn shows what stands in kPaidColumn.
        item->setToolTip(QStringLiteral("The calculation gives %1.").arg(Utf8(row.cells[CalculatedCounterpart(c)])));
      }
      grid.setItem(r, static_cast<int>(c), item);
    }
  };
  for (std::size_t i = 0; i < table.periods.size(); ++i) {
    const ExplanationRow& row = table.periods[i];
    fill_row(static_cast<int>(i), row);
    // Setting labels replaces the header's automatic numbers, so each period's number is written
    // out, counted from 1: the third period reads "3", or "* 3" when marked.
    row_headings << (row.marked ? QStringLiteral("* %1") : QStringLiteral("%1")).arg(i + 1);
  }
  fill_row(rows - 1, table.totals);
  row_headings << (table.totals.marked ? QStringLiteral("*") : QString());
  grid.setVerticalHeaderLabels(row_headings);
  // Needs the totals' items in place, so it follows fill_row. It changes only the weight of each
  // item's font, and the shading stays.
  for (int c = 0; c < grid.columnCount(); ++c) {
    QTableWidgetItem* total = grid.item(rows - 1, c);
    QFont font = total->font();
    font.setBold(true);
    total->setFont(font);
  }
  // Last, because bold text is wider and the columns must fit it.
  grid.resizeColumnsToContents();
}

}  // namespace arrevance
