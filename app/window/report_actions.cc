#include "app/window/report_actions.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "analysis/money.h"
#include "app/explanation_table.h"
#include "app/report_csv.h"
#include "app/window/explanation_dialog.h"

namespace arrevance {
namespace {

void RunModal(QDialog& dialog) { dialog.exec(); }

QString AskForFile(QWidget* parent, const QString& suggested) {
  return QFileDialog::getSaveFileName(parent, QStringLiteral("Save as CSV"), suggested,
                                      QStringLiteral("CSV files (*.csv);;All files (*)"));
}

// Whether path names the same file as the database (through links too).
bool IsTheDatabase(const QString& path, const QString& database_path) {
  if (database_path.isEmpty()) return false;
  const QFileInfo chosen(path);
  const QFileInfo database(database_path);
  if (!chosen.exists() || !database.exists()) return false;
  return chosen.canonicalFilePath() == database.canonicalFilePath();
}

}  // namespace

ReportActions::ReportActions(QWidget& window, QPlainTextEdit& text1, RunSteps& steps,
                             const AnalysisContext& context, Guard guard)
    : QObject(&window),
      window_(window),
      text1_(text1),
      steps_(steps),
      context_(context),
      guard_(std::move(guard)),
      cmd_copy_(new QPushButton(QStringLiteral("Copy"), &window)),
      cmd_save_csv_(new QPushButton(QString::fromUtf8("Save as CSV\u2026"), &window)),
      run_dialog_(RunModal),
      choose_file_(AskForFile) {
  setObjectName(QStringLiteral("reportActions"));
  cmd_copy_->setObjectName(QStringLiteral("cmdCopy"));
  cmd_save_csv_->setObjectName(QStringLiteral("cmdSaveCsv"));
  cmd_copy_->setToolTip(QStringLiteral("Copy the report"));
  cmd_save_csv_->setToolTip(QStringLiteral("Save the variances as a CSV file"));
  for (QPushButton* button : {cmd_copy_, cmd_save_csv_}) {
    button->setFocusPolicy(Qt::StrongFocus);
    button->setEnabled(false);
  }
  QWidget::setTabOrder(&text1_, cmd_copy_);
  QWidget::setTabOrder(cmd_copy_, cmd_save_csv_);
  connect(cmd_copy_, &QPushButton::clicked, this, [this] { guard_([this] { CopyReport(); }); });
  connect(cmd_save_csv_, &QPushButton::clicked, this, [this] { guard_([this] { SaveReportAsCsv(); }); });

  // The keyboard moves a cursor through the report, so that Enter knows
  // which line it is on; the report stays read-only.
  text1_.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text1_.installEventFilter(this);
  viewport_ = text1_.viewport();
  viewport_->installEventFilter(this);
}

void ReportActions::SetVariances(std::vector<TenancyCheck> variances, QString database_path) {
  variances_ = std::move(variances);
  database_path_ = std::move(database_path);
  cmd_copy_->setEnabled(!variances_.empty());
  cmd_save_csv_->setEnabled(!variances_.empty());
}

QSize ReportActions::ButtonSize(QSize exit_size) const {
  return exit_size.expandedTo(cmd_copy_->sizeHint()).expandedTo(cmd_save_csv_->sizeHint());
}

void ReportActions::Arrange(const QRect& text1, const QRect& exit) {
  const QSize size = ButtonSize(exit.size());
  cmd_copy_->setGeometry(QRect(QPoint(text1.left(), exit.top()), size));
  cmd_save_csv_->setGeometry(QRect(QPoint(text1.right() + 1 - size.width(), exit.top()), size));
}

bool ReportActions::eventFilter(QObject* watched, QEvent* event) {
  // The event's type first: while Text1 is being destroyed it still sends
  // events here, and only these two need it whole.
  if (event->type() == QEvent::KeyPress && watched == &text1_) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      ExplainLineLater(text1_.textCursor().blockNumber());
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonDblClick && watched == viewport_) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      // Below the report is the empty line after its last line break.
      QTextCursor cursor = text1_.cursorForPosition(mouse->position().toPoint());
      cursor.movePosition(QTextCursor::StartOfBlock);
      text1_.setTextCursor(cursor);
      ExplainLineLater(cursor.blockNumber());
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void ReportActions::ExplainLineLater(int line) {
  QTimer::singleShot(0, this, [this, line] { ExplainLine(line); });
}

void ReportActions::ExplainLine(int line) {
  if (line < 0 || static_cast<std::size_t>(line) >= variances_.size()) return;
  const std::string reference = variances_[static_cast<std::size_t>(line)].reference;
  // The line must be the one the report wrote for this tenancy.
  const QString shown = text1_.document()->findBlockByNumber(line).text();
  if (!shown.startsWith(QString::fromStdString(reference + " will change from "))) return;

  guard_([&] {
    const ExplainResult result = steps_.ExplainTenancy(context_, reference);
    if (result.outcome != ExplainOutcome::kExplained) {
      steps_.messages().ShowMessage(ExplainFailureText(result.outcome, reference));
      return;
    }
    frmExplanation dialog(MakeExplanationTable(result.explanation, LocaleDecimalSeparator()), &window_);
    run_dialog_(dialog);
  });
}

void ReportActions::CopyReport() {
  if (variances_.empty()) return;
  auto mime = std::make_unique<QMimeData>();
  mime->setText(text1_.toPlainText());
  mime->setData(QStringLiteral("text/csv"), QByteArray::fromStdString(VarianceCsv(variances_)));
  QApplication::clipboard()->setMimeData(mime.release());
}

void ReportActions::SaveReportAsCsv() {
  if (variances_.empty()) return;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString suggested = QDir(documents.isEmpty() ? QDir::homePath() : documents)
                                .filePath(QStringLiteral("variances.csv"));
  const QString path = choose_file_(&window_, suggested);
  if (path.isEmpty()) return;
  if (IsTheDatabase(path, database_path_)) {
    steps_.messages().ShowMessage("The report cannot be saved over the database it came from:\r\n" +
                                  path.toStdString() + "\r\nChoose another file.");
    return;
  }
  QSaveFile file(path);
  // With a byte-order mark, so that a spreadsheet reads the file as UTF-8.
  const QByteArray csv = QByteArray::fromStdString(std::string(kUtf8ByteOrderMark) + VarianceCsv(variances_));
  if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
    steps_.messages().ShowMessage("The report could not be saved to\r\n" + path.toStdString() + "\r\n" +
                                  file.errorString().toStdString());
  }
}

}  // namespace arrevance
