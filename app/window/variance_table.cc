/*
 * Fills a sortable, filterable table from a check's variances and switches between it and the text
 * report. Each variance becomes a row of the source model, in the order given; the proxy sorts and
 * filters on top, so a row seen on screen must be mapped back before its variance is known. The
 * selected tab and the presence of rows together decide which view shows. Rows must therefore be
 * added or removed before the view is switched.
 */
#include "app/window/variance_table.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/locale_amount.h"
#include "base/program_error.h"

namespace arrevance {

namespace {

// The values are tab indexes, so they must follow the order of the addTab calls in the
// constructor.
enum ReportTab : int { kReportTab, kTableTab };

// The role the table sorts by: the amount in ten-thousandths, the
// difference by its size.
constexpr int kSortRole = Qt::UserRole + 1;

// Keeps the rows whose reference or name holds the filter text.
class ReferenceOrNameFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  void SetText(const QString& text) {
    text_ = text;
    // Makes the proxy ask filterAcceptsRow again for the rows; without it a new text would leave
    // the old selection of rows standing.
    invalidateFilter();
  }

 protected:
  // Reads the source model's cells, so the result does not depend on the sort order or on whether
  // the name column is hidden. A tenancy without a name has an empty cell there and can match by
  // its reference only.
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override {
    const QString& text = text_;
    if (text.isEmpty()) return true;
    for (const int column : {kVarianceReferenceColumn, kVarianceNameColumn}) {
      const QString cell = sourceModel()->index(source_row, column, source_parent).data().toString();
      if (cell.contains(text, Qt::CaseInsensitive)) return true;
    }
    return false;
  }

 private:
  QString text_;
};

QStandardItem* TextItem(const QString& text) {
  auto* item = new QStandardItem(text);
  item->setEditable(false);
  // The case-folded key makes sorting ignore letter case, while the cell shows the text as given.
  item->setData(text.toCaseFolded(), kSortRole);
  return item;
}

// The key is a number, so 9.00 sorts below 10.00, which the written text would not do. The caller
// hands the item to the model by appending its row.
QStandardItem* AmountItem(const QString& text, std::int64_t sort_key) {
  auto* item = new QStandardItem(text);
  item->setEditable(false);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  item->setData(static_cast<qlonglong>(sort_key), kSortRole);
  return item;
}

}  // namespace

QString TableAmount(Money amount) { return LocaleAmount(amount); }

QString TableOwing(Money owing) { return LocaleOwing(owing); }

// The widgets belong to the window, the models to this object. The signals are connected after the
// tabs are added, so adding them does not call ShowTab, and the closing Clear sets the state
// without rows.
VarianceTable::VarianceTable(QWidget& window, QWidget& text1, Explain explain)
    : QObject(&window),
      text1_(text1),
      explain_(std::move(explain)),
      tabs_(new QTabBar(&window)),
      table_(new QTableView(&window)),
      filter_(new QLineEdit(&window)),
      model_(new QStandardItemModel(0, kVarianceColumnCount, this)),
      proxy_(new ReferenceOrNameFilter(this)) {
  tabs_->setObjectName(QStringLiteral("tabReport"));
  tabs_->addTab(QStringLiteral("&Report"));
  tabs_->addTab(QStringLiteral("&Table"));
  tabs_->setDrawBase(false);
  // Switched by the mouse or the tabs' mnemonics; Tab goes from Text1 to
  // the filter box and the table.
  tabs_->setFocusPolicy(Qt::NoFocus);
  table_->setObjectName(QStringLiteral("tblVariances"));
  filter_->setObjectName(QStringLiteral("txtFilter"));
  filter_->setPlaceholderText(QStringLiteral("Filter by reference or name"));
  filter_->setClearButtonEnabled(true);

  model_->setHorizontalHeaderLabels({QStringLiteral("Reference"), QStringLiteral("Tenant"), QStringLiteral("Recorded"),
                                     QStringLiteral("Calculated"), QStringLiteral("Difference")});
  proxy_->setSourceModel(model_);
  proxy_->setSortRole(kSortRole);
  table_->setModel(proxy_);
  table_->setSortingEnabled(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setAlternatingRowColors(true);
  // Tab then leaves the table instead of stepping from cell to cell.
  table_->setTabKeyNavigation(false);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->installEventFilter(this);

  connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) { ShowTab(tab); });
  connect(filter_, &QLineEdit::textChanged, this,
          [this](const QString& text) { static_cast<ReferenceOrNameFilter*>(proxy_)->SetText(text); });
  connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { ExplainRow(index.row()); });
  Clear();
}

void VarianceTable::SetVariances(const std::vector<TenancyCheck>& variances,
                                 const std::map<std::string, std::string>& names) {
  // Emptied first, so that the row count below starts at 0 and gives each variance's position in
  // the list.
  model_->removeRows(0, model_->rowCount());
  bool any_name = false;
  for (const TenancyCheck& check : variances) {
    QList<QStandardItem*> row;
    auto* reference = TextItem(QString::fromStdString(check.reference));
    // The position handed to explain_ later: the first variance gets 0. It stays with the item
    // however the proxy orders the rows.
    reference->setData(static_cast<int>(model_->rowCount()), Qt::UserRole);
    row.append(reference);
    const auto name = names.find(check.reference);
    any_name = any_name || name != names.end();
    row.append(TextItem(name != names.end() ? QString::fromStdString(name->second) : QString()));
    row.append(AmountItem(TableOwing(check.stored), check.stored.scaled()));
    row.append(AmountItem(TableOwing(check.calculated), check.calculated.scaled()));
    try {
      const Money difference = check.calculated - check.stored;
      // The sort key is the size without its sign, so -12.50 (125000) ranks above 3.00 (30000).
      // Abs() throws for Min(), whose size does not fit, so the largest key stands in for it.
      const std::int64_t size =
          difference == Money::Min() ? std::numeric_limits<std::int64_t>::max() : difference.Abs().scaled();
      row.append(AmountItem(TableAmount(difference), size));
    } catch (const OverflowError&) {
      // A difference too large for Money still gets its row, and the largest key puts it among the
      // first when sorting by size downwards.
      row.append(AmountItem(QStringLiteral("out of range"), std::numeric_limits<std::int64_t>::max()));
    }
    model_->appendRow(row);
  }
  // The name column is shown when at least one listed tenancy has a name.
  table_->setColumnHidden(kVarianceNameColumn, !any_name);
  // Each new result starts with the largest difference on top, whatever column the user had sorted
  // by before.
  table_->sortByColumn(kVarianceDifferenceColumn, Qt::DescendingOrder);
  table_->resizeColumnsToContents();
  // A filter text still in the box can hide every row, so the proxy's count is asked, not the
  // model's.
  if (proxy_->rowCount() > 0) table_->selectRow(0);
  const bool rows = !variances.empty();
  tabs_->setVisible(rows);
  ShowTab(rows ? tabs_->currentIndex() : kReportTab);
}

void VarianceTable::Clear() {
  // The rows go before ShowTab runs, which then finds none and leaves the bar's selected tab
  // alone. A user who had chosen the table gets it back with the next variances.
  model_->removeRows(0, model_->rowCount());
  filter_->clear();
  tabs_->hide();
  ShowTab(kReportTab);
}

bool VarianceTable::HasRows() const { return model_->rowCount() > 0; }

void VarianceTable::ShowTab(int tab) {
  const bool table = tab == kTableTab && HasRows();
  // Changing the index emits currentChanged, which calls this method again; the inner call finds
  // the index already right, so it goes no deeper.
  if (tabs_->currentIndex() != (table ? kTableTab : kReportTab) && HasRows()) {
    tabs_->setCurrentIndex(table ? kTableTab : kReportTab);
  }
  text1_.setVisible(!table);
  table_->setVisible(table);
  filter_->setVisible(table);
}

// isHidden() tells whether the tabs themselves were hidden; isVisible() would also be false while
// the window is not yet shown.
int VarianceTable::TabsHeight() const { return tabs_->isHidden() ? 0 : tabs_->sizeHint().height(); }

void VarianceTable::Arrange(const QRect& tabs_row, const QRect& report) {
  table_->setGeometry(report);
  if (tabs_->isHidden()) return;
  const int tabs_width = std::min(tabs_row.width(), tabs_->sizeHint().width());
  tabs_->setGeometry(QRect(tabs_row.left(), tabs_row.top(), tabs_width, tabs_row.height()));
  // The filter box at the row's right, half as wide as the row at most.
  const int filter_height = std::min(tabs_row.height(), filter_->sizeHint().height());
  // Eight pixels stay free beside the tabs. With a row of 600 and tabs of 160 the box gets
  // min(432, 300) = 300; with a row of 200 it gets min(32, 100) = 32. The lower bound of 1 covers
  // a row the tabs fill.
  const int filter_width = std::max(1, std::min(tabs_row.width() - tabs_width - 8, tabs_row.width() / 2));
  // QRect::right() is the last pixel inside the rectangle, hence the 1 added.
  filter_->setGeometry(QRect(tabs_row.right() + 1 - filter_width,
                             tabs_row.top() + (tabs_row.height() - filter_height) / 2, filter_width, filter_height));
}

void VarianceTable::ExplainRow(int proxy_row) {
  // Takes a row as displayed; sorting and filtering move rows, so it is mapped to the source row
  // before the stored position is read.
  const QModelIndex index = proxy_->mapToSource(proxy_->index(proxy_row, kVarianceReferenceColumn));
  if (!index.isValid()) return;
  explain_(model_->item(index.row(), kVarianceReferenceColumn)->data(Qt::UserRole).toInt());
}

bool VarianceTable::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && table_->currentIndex().isValid()) {
      ExplainRow(table_->currentIndex().row());
      // Returning true ends the key's handling here; other keys, and Enter without a current row,
      // go on to the table.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace arrevance
