// The variance table: the variances the report lists, one row each, beside
// the text report in a tab of their own (tabReport: "Report" shows Text1 as
// it is, "Table" this table). Its columns: reference, tenant name (where the
// tenancy table holds one), recorded, calculated and difference (calculated
// less recorded). Amounts are written with the locale's thousands and
// decimal separators, two decimals, four where the amount needs them; a
// negative owing reads "in credit".
//
// The table (tblVariances) sorts by any column, the largest difference
// first to begin with; its filter box (txtFilter) keeps the rows whose
// reference or name holds the text typed, in any letter case. Enter or a
// double-click on a row explains its tenancy.
//
// Thread-safety: the window's thread only, as every widget.
#ifndef ARREVANCE_APP_WINDOW_VARIANCE_TABLE_H_
#define ARREVANCE_APP_WINDOW_VARIANCE_TABLE_H_

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "analysis/variance_check.h"
#include "base/money.h"

class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTabBar;
class QTableView;
class QWidget;

namespace arrevance {

// The columns of the table, in order.
enum VarianceTableColumn : int {
  kVarianceReferenceColumn,
  kVarianceNameColumn,
  kVarianceRecordedColumn,
  kVarianceCalculatedColumn,
  kVarianceDifferenceColumn,
  kVarianceColumnCount,
};

// amount as the table writes it: locale's separators, two decimals or four
// where needed.
QString TableAmount(Money amount);
// An owing as the table writes it: TableAmount, a negative one as its size
// followed by " in credit".
QString TableOwing(Money owing);

class VarianceTable : public QObject {
  Q_OBJECT

 public:
  // Explains the variance at index (the report's line) when asked.
  using Explain = std::function<void(int index)>;

  // The widgets are made as children of window, hidden until there are
  // variances; text1 is the report the "Report" tab shows.
  VarianceTable(QWidget& window, QWidget& text1, Explain explain);

  // The variances of a completed check, in the report's order, with the
  // tenants' names by reference (none where the table holds none).
  void SetVariances(const std::vector<TenancyCheck>& variances, const std::map<std::string, std::string>& names);
  // No variances: the tabs and the table go, Text1 is shown.
  void Clear();
  bool HasRows() const;

  // The height of the tabs' row above the report, 0 when hidden.
  int TabsHeight() const;
  // Places the tabs and the filter box on tabs_row and the table on report,
  // where Text1 lies.
  void Arrange(const QRect& tabs_row, const QRect& report);

  QTabBar* tabs() const { return tabs_; }
  QTableView* table() const { return table_; }
  QLineEdit* filter() const { return filter_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowTab(int tab);
  void ExplainRow(int proxy_row);

  QWidget& text1_;
  Explain explain_;
  QTabBar* tabs_;
  QTableView* table_;
  QLineEdit* filter_;
  QStandardItemModel* model_;
  QSortFilterProxyModel* proxy_;
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_VARIANCE_TABLE_H_
