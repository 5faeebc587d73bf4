#include "app/window/explanation_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/window/screen_text.h"
#include "base/visible_text.h"
#include "errors/message_sink.h"

namespace arrevance {
namespace {

// A recorded figure that differs from the calculated one: shaded, in bold,
// legible on a light or a dark theme alike.
const QColor kDifferingBackground(255, 224, 178);
const QColor kDifferingForeground(0, 0, 0);

// The calculated column each recorded one is compared with.
std::size_t CalculatedCounterpart(std::size_t recorded_column) {
  switch (recorded_column) {
    case kRecordedPaidColumn: return kPaidColumn;
    case kRecordedExtraChargesPaidColumn: return kExtraChargesPaidColumn;
    default: return kBalanceColumn;
  }
}

// Each piece of text as shown: one line, what would act escaped.
QString Utf8(std::string_view text) { return QString::fromStdString(VisibleText(text)); }

}  // namespace

frmExplanation::frmExplanation(const ExplanationTable& table, QWidget* parent)
    : QDialog(parent), text_(ExplanationText(table)) {
  setObjectName(QStringLiteral("frmExplanation"));
  const std::string& reference = table.facts.empty() ? std::string() : table.facts.front().value;
  setWindowTitle(QStringLiteral("%1 - explanation of %2").arg(QString::fromUtf8(kApplicationTitle), Utf8(reference)));
  setSizeGripEnabled(true);

  auto* facts = new QFormLayout;
  for (const ExplanationFact& fact : table.facts) {
    auto* value = new QLabel(Utf8(fact.value), this);
    value->setObjectName(QStringLiteral("lbl") + Utf8(fact.name));
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    facts->addRow(Utf8(fact.label + ":"), value);
  }

  auto* grid = new QTableWidget(this);
  grid->setObjectName(QStringLiteral("grdPeriods"));
  FillGrid(table, *grid);
  grid_ = grid;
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

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* copy = buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
  copy->setObjectName(QStringLiteral("cmdCopyExplanation"));
  copy->setAutoDefault(false);
  QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
  close->setObjectName(QStringLiteral("cmdClose"));
  close->setDefault(true);
  close->setFocus();
  connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(ScreenText(text_)); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(facts);
  layout->addWidget(grid, 1);
  layout->addWidget(notes);
  layout->addWidget(buttons);

  // Large enough for the whole grid where the screen allows; the grid
  // scrolls where it does not.
  const QScreen* screen = parent != nullptr ? parent->screen() : QApplication::primaryScreen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const QMargins margins = layout->contentsMargins();
  const int grid_width = grid->verticalHeader()->sizeHint().width() + grid->horizontalHeader()->length() +
                         grid->verticalScrollBar()->sizeHint().width() + 2 * grid->frameWidth();
  const int grid_height = grid->horizontalHeader()->sizeHint().height() +
                          grid->rowCount() * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth() +
                          grid->horizontalScrollBar()->sizeHint().height();
  grid->setMinimumHeight(grid->horizontalHeader()->sizeHint().height() +
                         std::min(grid->rowCount(), 6) * grid->verticalHeader()->defaultSectionSize());
  const QSize wanted(grid_width + margins.left() + margins.right(),
                     sizeHint().height() - std::max(grid->sizeHint().height(), grid->minimumHeight()) + grid_height);
  resize(wanted.boundedTo(available.size() * 9 / 10));
}

void frmExplanation::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Now that the grid has its size.
  if (first_differing_row_ >= 0) {
    grid_->scrollToItem(grid_->item(first_differing_row_, 0), QAbstractItemView::PositionAtCenter);
  }
}

void frmExplanation::FillGrid(const ExplanationTable& table, QTableWidget& grid) {
  const int rows = static_cast<int>(table.periods.size()) + 1;
  grid.setColumnCount(static_cast<int>(kExplanationColumnCount));
  grid.setRowCount(rows);
  QStringList headings;
  for (std::string_view heading : kExplanationHeadings) headings << Utf8(heading);
  grid.setHorizontalHeaderLabels(headings);
  grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid.setSelectionBehavior(QAbstractItemView::SelectRows);
  grid.setWordWrap(false);
  grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 6);
  grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

  QStringList row_headings;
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
        item->setToolTip(QStringLiteral("The calculation gives %1.").arg(Utf8(row.cells[CalculatedCounterpart(c)])));
      }
      grid.setItem(r, static_cast<int>(c), item);
    }
  };
  for (std::size_t i = 0; i < table.periods.size(); ++i) {
    const ExplanationRow& row = table.periods[i];
    fill_row(static_cast<int>(i), row);
    row_headings << (row.marked ? QStringLiteral("* %1") : QStringLiteral("%1")).arg(i + 1);
  }
  fill_row(rows - 1, table.totals);
  row_headings << (table.totals.marked ? QStringLiteral("*") : QString());
  grid.setVerticalHeaderLabels(row_headings);
  for (int c = 0; c < grid.columnCount(); ++c) {
    QTableWidgetItem* total = grid.item(rows - 1, c);
    QFont font = total->font();
    font.setBold(true);
    total->setFont(font);
  }
  grid.resizeColumnsToContents();
}

}  // namespace arrevance
