/*
 * Shows the ageing of collected arrears in two sortable tables, and saves or explains what they
 * show. Refill ages the arrears to the chosen date into report_, lays the rows out in the report's
 * order and marks column 0 of each with its index there; it runs at construction and again when
 * the date changes. Sorting moves the rows but not report_, so ExplainRow and ShownReport find
 * their tenancies through that index. Both save actions take their path from ChooseFile and their
 * rows from ShownReport. ShowExplanation stands apart from the dialog class and shows one
 * tenancy's explanation.
 */
#include "app/window/aged_arrears_dialog.h"

#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/aged_pdf.h"
#include "app/aged_report.h"
#include "app/qt_text.h"
#include "app/report_csv.h"
#include "app/saved_file.h"
#include "app/window/explanation_dialog.h"
#include "app/window/run_steps.h"
#include "base/program_error.h"
#include "errors/message_sink.h"

namespace arrevance {

namespace {

// Where a row's tenancy is in the report's own order.
constexpr int kIndexRole = Qt::UserRole + 1;
// What a cell sorts by when it is not its text: an amount's ten-thousandths,
// a number of days.
constexpr int kSortRole = Qt::UserRole;

// Sorts by kSortRole where the cell has one, else by its text.
class SortedItem : public QTableWidgetItem {
 public:
  explicit SortedItem(const QString& text) : QTableWidgetItem(text) {}
  // Keys are compared as whole numbers, so 9.50 (95000) comes before 10.00 (100000), where a
  // comparison of texts would put "10.00" first. If either cell lacks a key, the base class
  // compares the two.
  bool operator<(const QTableWidgetItem& other) const override {
    const QVariant mine = data(kSortRole);
    const QVariant theirs = other.data(kSortRole);
    if (mine.isValid() && theirs.isValid()) return mine.toLongLong() < theirs.toLongLong();
    return QTableWidgetItem::operator<(other);
  }
};

AgeingDay DayOf(QDate date) { return AgeingDayOf(date.year(), date.month(), date.day()).value_or(AgeingDay{}); }

QString AskForFile(QWidget* parent, const QString& suggested) {
  return QFileDialog::getSaveFileName(parent, QStringLiteral("Save the aged report"), suggested);
}

// The sort keys of a row, by column, beside its cells: the amounts' and
// the days' numbers, none for the texts and dates.
std::vector<std::optional<qlonglong>> SortKeys(const TenancyAgeing& ageing, bool names) {
  // Keys are matched to cells by position, so they must follow the column order of MakeAgedTable,
  // with an empty key for a text or date column and the tenant's place only when names is set. A
  // key too many or too few would shift the later columns onto a neighbour's numbers.
  std::vector<std::optional<qlonglong>> keys;
  keys.emplace_back();
  if (names) keys.emplace_back();
  keys.emplace_back(ageing.calculated_owing.scaled());
  keys.emplace_back();
  // With no unpaid period the key is -1, which sorts below a count of 0 days.
  keys.emplace_back(ageing.oldest_unpaid_from ? ageing.days_in_arrears : -1);
  for (const Money bucket : ageing.buckets) keys.emplace_back(bucket.scaled());
  keys.emplace_back(ageing.not_yet_due.scaled());
  return keys;
}

// index is the row's place in the report; it goes on column 0 only, since sorting moves a row as a
// whole. keys and right may be shorter than cells: the cells beyond them sort as text and keep the
// default alignment.
void FillRow(QTableWidget& table, int row, const std::vector<std::string>& cells,
             const std::vector<std::optional<qlonglong>>& keys, const std::vector<bool>& right, int index) {
  for (std::size_t c = 0; c < cells.size(); ++c) {
    auto* item = new SortedItem(Q(cells[c]));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (c < keys.size() && keys[c]) item->setData(kSortRole, *keys[c]);
    if (c < right.size() && right[c]) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (c == 0) item->setData(kIndexRole, index);
    table.setItem(row, static_cast<int>(c), item);
  }
}

QTableWidget* NewTable(const QString& name, QWidget* parent) {
  auto* table = new QTableWidget(parent);
  table->setObjectName(name);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->verticalHeader()->setVisible(false);
  // Clicks on the headings are reported, but Qt's own sorting is left off: with it on, setItem
  // could move a row while FillRow is still writing its cells.
  table->horizontalHeader()->setSectionsClickable(true);
  table->horizontalHeader()->setSortIndicatorShown(false);
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

}  // namespace

// The widgets are children of the dialog, which deletes them. The date is set before dateChanged
// is connected, so no signal fills the tables the first time; the Refill at the end does.
frmAgedArrears::frmAgedArrears(const CollectedArrears& arrears, QString database_path, QDate today, Explainer explain,
                               MessageSink& messages, QWidget* parent)
    : QDialog(parent),
      arrears_(arrears),
      database_path_(std::move(database_path)),
      explain_(std::move(explain)),
      messages_(messages),
      as_of_(new QDateEdit(today, this)),
      aged_(NewTable(QStringLiteral("tblAged"), this)),
      totals_(new QLabel(this)),
      summary_(new QLabel(this)),
      credit_(NewTable(QStringLiteral("tblCredit"), this)),
      save_csv_(new QPushButton(QString::fromUtf8("Save as &CSV\u2026"), this)),
      save_pdf_(new QPushButton(QString::fromUtf8("Save as &PDF\u2026"), this)),
      choose_file_(AskForFile) {
  setObjectName(QStringLiteral("frmAgedArrears"));
  setWindowTitle(QStringLiteral("Arrears by age"));
  as_of_->setObjectName(QStringLiteral("dteAsOf"));
  as_of_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  as_of_->setCalendarPopup(true);
  totals_->setObjectName(QStringLiteral("lblAgedTotals"));
  totals_->setWordWrap(true);
  summary_->setObjectName(QStringLiteral("lblAgedSummary"));
  summary_->setWordWrap(true);
  save_csv_->setObjectName(QStringLiteral("cmdAgedSaveCsv"));
  save_pdf_->setObjectName(QStringLiteral("cmdAgedSavePdf"));
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("cmdAgedClose"));

  auto* date_row = new QHBoxLayout;
  auto* date_label = new QLabel(QStringLiteral("Ages counted to (&as of):"), this);
  date_label->setBuddy(as_of_);
  date_row->addWidget(date_label);
  date_row->addWidget(as_of_);
  date_row->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(save_csv_);
  buttons->addWidget(save_pdf_);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(date_row);
  layout->addWidget(aged_, 3);
  layout->addWidget(totals_);
  layout->addWidget(new QLabel(QStringLiteral("In credit:"), this));
  layout->addWidget(credit_, 1);
  layout->addWidget(summary_);
  layout->addLayout(buttons);

  connect(as_of_, &QDateEdit::dateChanged, this, [this] { Refill(); });
  connect(aged_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { SortBy(*aged_, aged_sort_, column); });
  connect(credit_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { SortBy(*credit_, credit_sort_, column); });
  connect(aged_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ExplainRow(*aged_, row); });
  connect(credit_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ExplainRow(*credit_, row); });
  connect(save_csv_, &QPushButton::clicked, this, [this] { SaveAsCsv(); });
  connect(save_pdf_, &QPushButton::clicked, this, [this] { SaveAsPdf(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  Refill();
  resize(900, 560);
}

// Replaces report_ and the rows of both tables together, since the indices kept in the cells hold
// only for the report they were filled from.
void frmAgedArrears::Refill() {
  report_ = AgeCollected(arrears_, DayOf(as_of_->date()), limits_);
  const AgedTable table = MakeAgedTable(report_, LocaleDecimalSeparator());
  const bool names = report_.has_tenant_names;

  // Filled in the report's order, then sorted again as the user last asked.
  aged_->clear();
  aged_->setColumnCount(static_cast<int>(table.headings.size()));
  QStringList headings;
  for (const std::string& heading : table.headings) headings << Q(heading);
  aged_->setHorizontalHeaderLabels(headings);
  aged_->setRowCount(static_cast<int>(table.rows.size()));
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    FillRow(*aged_, static_cast<int>(r), table.rows[r], SortKeys(report_.arrears[r], names), table.right_aligned,
            static_cast<int>(r));
  }
  Resort(*aged_, aged_sort_);
  aged_->resizeColumnsToContents();

  credit_->clear();
  QStringList credit_headings{QStringLiteral("Reference")};
  if (names) credit_headings << QStringLiteral("Tenant");
  credit_headings << QStringLiteral("Credit");
  credit_->setColumnCount(static_cast<int>(credit_headings.size()));
  credit_->setHorizontalHeaderLabels(credit_headings);
  credit_->setRowCount(static_cast<int>(table.credits.size()));
  std::vector<bool> credit_right(static_cast<std::size_t>(credit_headings.size()), false);
  credit_right.back() = true;
  for (std::size_t r = 0; r < table.credits.size(); ++r) {
    // Only the last column, the credit, has a number to sort by; the others keep empty keys and
    // sort as text.
    std::vector<std::optional<qlonglong>> keys(credit_right.size());
    keys.back() = report_.credits[r].Credit().scaled();
    FillRow(*credit_, static_cast<int>(r), table.credits[r], keys, credit_right, static_cast<int>(r));
  }
  Resort(*credit_, credit_sort_);
  credit_->resizeColumnsToContents();

  // The total owing stands after the reference and, when there are names, the tenant: index 1
  // without names, 2 with them.
  QString totals = QStringLiteral("Total owing %1").arg(Q(table.totals[names ? 2 : 1]));
  for (std::size_t b = 0; b < report_.limits.bucket_count(); ++b) {
    totals += QStringLiteral("; %1 days: %2")
                  .arg(Q(report_.limits.BucketLabel(b)), Q(report_.totals.buckets[b].ToText(LocaleDecimalSeparator())));
  }
  totals += QStringLiteral("; not yet due: %1.").arg(Q(report_.totals.not_yet_due.ToText(LocaleDecimalSeparator())));
  totals_->setText(totals);
  QString summary = Q(AgeingSummaryLine(report_, LocaleDecimalSeparator()));
  for (const std::string& note : table.notes) summary += QLatin1Char('\n') + Q(note);
  summary_->setText(summary);
  save_csv_->setEnabled(true);
  save_pdf_->setEnabled(true);
}

// The first click on a column sorts it ascending, and another on the same column turns the order
// round. From the start, clicks on columns 2, 2 and 3 give 2 ascending, 2 descending and 3
// ascending. The choice is kept in choice, so that Refill can apply it to new rows.
void frmAgedArrears::SortBy(QTableWidget& table, SortChoice& choice, int column) {
  if (column < 0 || column >= table.columnCount()) return;
  choice.order =
      choice.column == column && choice.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  choice.column = column;
  Resort(table, choice);
}

void frmAgedArrears::Resort(QTableWidget& table, const SortChoice& choice) {
  // Column -1 means that no heading has been clicked: the rows stay as filled and no sort
  // indicator appears. The upper bound matters because a choice is kept while Refill sets the
  // column count anew.
  if (choice.column < 0 || choice.column >= table.columnCount()) return;
  table.sortItems(choice.column, choice.order);
  table.horizontalHeader()->setSortIndicatorShown(true);
  table.horizontalHeader()->setSortIndicator(choice.column, choice.order);
}

// Copies report_ for its date, limits and totals, then rebuilds both lists row by row. If the
// table shows the report's entries 0, 1, 2 as 2, 0, 1, arrears comes out as entries 2, 0, 1.
// Relies on FillRow having put an item with the index in column 0 of each row.
AgeingReport frmAgedArrears::ShownReport() const {
  AgeingReport shown = report_;
  shown.arrears.clear();
  for (int row = 0; row < aged_->rowCount(); ++row) {
    const int index = aged_->item(row, 0)->data(kIndexRole).toInt();
    shown.arrears.push_back(report_.arrears[static_cast<std::size_t>(index)]);
  }
  shown.credits.clear();
  for (int row = 0; row < credit_->rowCount(); ++row) {
    const int index = credit_->item(row, 0)->data(kIndexRole).toInt();
    shown.credits.push_back(report_.credits[static_cast<std::size_t>(index)]);
  }
  return shown;
}

void frmAgedArrears::ExplainRow(const QTableWidget& table, int row) {
  const QTableWidgetItem* item = table.item(row, 0);
  if (item == nullptr || !explain_) return;
  const auto index = static_cast<std::size_t>(item->data(kIndexRole).toInt());
  // Both tables count their indices from 0, so the table's address decides which list the index
  // belongs to.
  const std::vector<TenancyAgeing>& list = &table == aged_ ? report_.arrears : report_.credits;
  if (index < list.size()) explain_(list[index].reference);
}

// Returns nothing when the user cancels or picks the database itself; the callers then stop
// without a message of their own.
std::optional<QString> frmAgedArrears::ChooseFile(const QString& suffix) {
  const QFileInfo database(database_path_);
  // completeBaseName drops the last suffix only, so homes.2024.db suggests a name that starts with
  // homes.2024-aged-. With no database path the name starts with property, in the home folder.
  const QString base = database.completeBaseName().isEmpty() ? QStringLiteral("property") : database.completeBaseName();
  const QString folder = database_path_.isEmpty() ? QDir::homePath() : database.absolutePath();
  const QString suggested = QDir(folder).filePath(base + QStringLiteral("-aged-") + Q(AgeingDayText(report_.as_of)) +
                                                  QLatin1Char('.') + suffix);
  QString path = choose_file_(this, suggested);
  if (path.isEmpty()) return std::nullopt;
  // The suffix goes on before the comparison with the database, so that the path compared is the
  // one written.
  if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + suffix;
  if (IsTheDatabase(path, database_path_)) {
    messages_.ShowMessage("The aged report is not saved over the database it came from:\r\n" + path.toStdString());
    return std::nullopt;
  }
  return path;
}

void frmAgedArrears::SaveAsCsv() {
  const std::optional<QString> path = ChooseFile(QStringLiteral("csv"));
  if (!path) return;
  // The byte order mark has to be the first thing in the file, where programs look for it to
  // recognise UTF-8.
  const QByteArray csv = QByteArray::fromStdString(std::string(kUtf8ByteOrderMark) + AgedCsv(ShownReport()));
  if (const Status saved = SaveWholeFile(*path, csv); !saved.ok()) {
    messages_.ShowMessage("The aged report could not be saved to\r\n" + path->toStdString() + "\r\n" + saved.reason());
  }
}

void frmAgedArrears::SaveAsPdf() {
  const std::optional<QString> path = ChooseFile(QStringLiteral("pdf"));
  if (!path) return;
  AgedPdfReport pdf;
  pdf.database_path = database_path_.toStdString();
  // The moment of saving, apart from the report's as-of date, which the user may have set to
  // another day.
  pdf.made_at = std::time(nullptr);
  pdf.report = ShownReport();
  pdf.decimal_separator = LocaleDecimalSeparator();
  if (const Status written = WriteAgedPdf(pdf, path->toStdString(), SystemPaperSize()); !written.ok()) {
    messages_.ShowMessage("The aged report could not be saved to\r\n" + path->toStdString() + "\r\n" +
                          written.reason());
  }
}

// The dialog given to run lives on this function's stack, so run must be finished with it when it
// returns: exec does that, show alone would not.
void ShowExplanation(RunSteps& steps, const AnalysisContext& context, const std::string& reference, QWidget& parent,
                     const std::function<void(QDialog& dialog)>& run) {
  ExplainResult result;
  try {
    result = steps.ExplainTenancy(context, reference);
  } catch (ProgramError& error) {
    // The error is caught by reference, so the tenancy set here travels on with the rethrow and
    // ProgramErrorText can name it. A tenancy already set is kept.
    if (error.tenancy().empty()) error.set_tenancy(reference);
    throw;
  }
  if (result.outcome != ExplainOutcome::kExplained) {
    steps.messages().ShowMessage(ExplainFailureText(result.outcome, reference));
    return;
  }
  frmExplanation dialog(MakeExplanationTable(result.explanation, LocaleDecimalSeparator()), &parent);
  run(dialog);
}

}  // namespace arrevance
