/*
 * Lists the recorded checks of one database and compares the two that are selected. The
 * constructor reads the list once into checks_ and fills the table in the same order, so a table
 * row number is also an index into checks_; CompareSelected depends on this. The history is opened
 * for reading each time it is needed, once for the list and again for a comparison, which loads
 * both full records by their ids. Problems go to the status label, results to the text box.
 */
#include "app/window/history_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "app/history_listing.h"
#include "app/qt_text.h"
#include "base/money.h"
#include "history/check_comparison.h"
#include "history/check_history.h"
#include "history/history_store.h"

namespace arrevance {

namespace {

QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // Leaves out the editable flag that a new item has by default, so the cells can be selected but
  // not changed.
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

}  // namespace

frmHistory::frmHistory(std::filesystem::path history, std::string database_path, QWidget* parent)
    : QDialog(parent),
      history_(std::move(history)),
      table_(new QTableWidget(this)),
      compare_(new QPushButton(QStringLiteral("Co&mpare"), this)),
      comparison_(new QPlainTextEdit(this)),
      status_(new QLabel(this)) {
  setObjectName(QStringLiteral("frmHistory"));
  setWindowTitle(QStringLiteral("History of the checks"));
  table_->setObjectName(QStringLiteral("tblChecks"));
  compare_->setObjectName(QStringLiteral("cmdCompare"));
  comparison_->setObjectName(QStringLiteral("txtComparison"));
  status_->setObjectName(QStringLiteral("lblHistoryStatus"));
  comparison_->setReadOnly(true);
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);

  table_->setColumnCount(4);
  table_->setHorizontalHeaderLabels(
      {QStringLiteral("Checked"), QStringLiteral("Result"), QStringLiteral("SHA-256"), QStringLiteral("Failed")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // In this mode a click switches one row on or off and leaves the others alone, so two checks can
  // be picked without holding a key.
  table_->setSelectionMode(QAbstractItemView::MultiSelection);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* close = buttons->button(QDialogButtonBox::Close);
  close->setObjectName(QStringLiteral("cmdClose"));
  buttons->addButton(compare_, QDialogButtonBox::ActionRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(compare_, &QPushButton::clicked, this, [this] { CompareSelected(); });
  connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Checks of ") + Q(database_path), this));
  layout->addWidget(table_, 2);
  layout->addWidget(comparison_, 1);
  layout->addWidget(status_);
  layout->addWidget(buttons);

  history::HistoryStore::Opened opened = history::HistoryStore::Open(history_, history::OpenMode::kRead);
  // Starts as the result of opening; List replaces it only when there is a store, so one test
  // below covers a failure of either step.
  history::StoreStatus status = opened.status;
  if (opened.store) status = opened.store->List(database_path, checks_);
  if (!status.ok()) {
    status_->setText(Q(history::ProblemText(history_, status, false)));
  } else if (checks_.empty()) {
    status_->setText(QStringLiteral("No checks of this database are recorded in the history."));
  }
  // Sorting by column is left off: it would move the rows away from their places in checks_, and a
  // comparison would then load other checks than those shown as selected.
  table_->setRowCount(static_cast<int>(checks_.size()));
  for (std::size_t i = 0; i < checks_.size(); ++i) {
    const history::CheckRecord& check = checks_[i];
    const int row = static_cast<int>(i);
    table_->setItem(row, 0, Cell(Q(check.checked_at_local)));
    table_->setItem(row, 1, Cell(Q(HistoryResult(check))));
    // The first 12 characters are enough to tell files apart by eye; a check without a hash shows
    // "-".
    table_->setItem(row, 2, Cell(check.file_sha256 ? Q(check.file_sha256->substr(0, 12)) : QStringLiteral("-")));
    table_->setItem(row, 3, Cell(check.completed ? QStringLiteral("no") : QStringLiteral("yes")));
  }
  table_->resizeColumnsToContents();
  // Called by hand because filling the table selects nothing and so sends no signal; it sets
  // Compare to disabled at the start.
  SelectionChanged();
  resize(640, 420);
}

void frmHistory::SelectionChanged() { compare_->setEnabled(table_->selectionModel()->selectedRows().size() == 2); }

void frmHistory::CompareSelected() {
  QModelIndexList rows = table_->selectionModel()->selectedRows();
  if (rows.size() != 2) return;
  // Newest first: the higher row is the earlier check.
  const std::size_t later_row = static_cast<std::size_t>(std::min(rows[0].row(), rows[1].row()));
  const std::size_t earlier_row = static_cast<std::size_t>(std::max(rows[0].row(), rows[1].row()));
  if (!checks_[later_row].completed || !checks_[earlier_row].completed) {
    comparison_->setPlainText(QStringLiteral("A check that could not be completed has nothing to compare."));
    return;
  }
  history::HistoryStore::Opened opened = history::HistoryStore::Open(history_, history::OpenMode::kRead);
  std::optional<history::CheckRecord> earlier;
  std::optional<history::CheckRecord> later;
  history::StoreStatus status = opened.status;
  // A failed open or a failed first load skips the loads after it, and status keeps the first
  // problem.
  if (opened.store) status = opened.store->Load(checks_[earlier_row].id, earlier);
  if (status.ok() && opened.store) status = opened.store->Load(checks_[later_row].id, later);
  // Both records must really be there before they are dereferenced below, so a load that succeeds
  // without yielding one also ends here. The comparison shown before is left in place.
  if (!status.ok() || !earlier || !later) {
    status_->setText(Q(history::ProblemText(history_, status, false)));
    return;
  }
  QString text;
  for (const std::string& line :
       history::ComparisonLines(history::CompareChecks(*earlier, *later), LocaleDecimalSeparator())) {
    text += Q(line) + QLatin1Char('\n');
  }
  comparison_->setPlainText(text);
}

}  // namespace arrevance
