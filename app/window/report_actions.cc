/*
 * Keeps the record of the last check and runs what the user can do with it: explain one line, copy
 * the report, save it as CSV or PDF, list the notes. SetVariances starts a record and empties the
 * summary and the notes, so SetSummary and SetNotes have to come after it; Clear drops the record.
 * Buttons, shortcuts and the events filtered from Text1 lead to the same action methods, which run
 * inside guard_. Line n of Text1 stands for variances_[n], counted from 0, so the report and the
 * list must be set together. Both saves get their path from ChooseFile, which also does the
 * refusing.
 */
#include "app/window/report_actions.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/check_history_run.h"
#include "app/explanation_table.h"
#include "app/notes_text.h"
#include "app/report_csv.h"
#include "app/report_pdf.h"
#include "app/saved_file.h"
#include "app/window/explanation_dialog.h"
#include "app/window/notes_dialog.h"
#include "base/money.h"
#include "base/program_error.h"

namespace arrevance {
namespace {

void RunModal(QDialog& dialog) { dialog.exec(); }

// Returns the empty string when the user cancels, which ChooseFile takes as "do nothing".
QString AskForFile(QWidget* parent, const QString& suggested, const QString& title, const QString& filter,
                   const QString& suffix) {
  QFileDialog dialog(parent, title, suggested, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The dialog adds it before it asks whether to replace a file.
  dialog.setDefaultSuffix(suffix);
  dialog.selectFile(suggested);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

QString AskForCsvFile(QWidget* parent, const QString& suggested) {
  return AskForFile(parent, suggested, QStringLiteral("Save as CSV"),
                    QStringLiteral("CSV files (*.csv);;All files (*)"), QStringLiteral("csv"));
}

QString AskForPdfFile(QWidget* parent, const QString& suggested) {
  return AskForFile(parent, suggested, QStringLiteral("Save as PDF"),
                    QStringLiteral("PDF files (*.pdf);;All files (*)"), QStringLiteral("pdf"));
}

// "6 variances", "1 variance", "no variances".
QString Variances(std::size_t count) {
  if (count == 0) return QStringLiteral("no variances");
  return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? "variance" : "variances");
}

// "&Notes (3)": the button's text for count notes.
QString NotesCaption(std::size_t count) { return QStringLiteral("&Notes (%1)").arg(count); }

}  // namespace

// The buttons are children of window, so Qt deletes them with it and the pointers kept here own
// nothing. The last four members start with the real dialogs and the real date.
ReportActions::ReportActions(QWidget& window, QPlainTextEdit& text1, RunSteps& steps, const AnalysisContext& context,
                             Guard guard, StatusLine status)
    : QObject(&window),
      window_(window),
      text1_(text1),
      steps_(steps),
      context_(context),
      guard_(std::move(guard)),
      status_(std::move(status)),
      cmd_copy_(new QPushButton(QStringLiteral("&Copy"), &window)),
      cmd_save_csv_(new QPushButton(QString::fromUtf8("&Save as CSV\u2026"), &window)),
      cmd_notes_(new QPushButton(NotesCaption(0), &window)),
      cmd_save_pdf_(new QPushButton(QString::fromUtf8("Save as &PDF\u2026"), &window)),
      run_dialog_(RunModal),
      choose_file_(AskForCsvFile),
      choose_pdf_file_(AskForPdfFile),
      today_([] { return QDate::currentDate(); }) {
  setObjectName(QStringLiteral("reportActions"));
  cmd_copy_->setObjectName(QStringLiteral("cmdCopy"));
  cmd_save_csv_->setObjectName(QStringLiteral("cmdSaveCsv"));
  cmd_copy_->setToolTip(QStringLiteral("Copy the report"));
  cmd_save_csv_->setToolTip(QStringLiteral("Save the variances as a CSV file"));
  cmd_notes_->setObjectName(QStringLiteral("cmdNotes"));
  cmd_notes_->setToolTip(QStringLiteral("List the notes on the data"));
  cmd_save_pdf_->setObjectName(QStringLiteral("cmdSavePdf"));
  cmd_save_pdf_->setToolTip(QStringLiteral("Save the report, its summary and the notes as a PDF file"));
  // No report is shown yet, so all four start disabled. SetVariances and SetNotes enable them as
  // far as the check allows.
  for (QPushButton* button : {cmd_copy_, cmd_save_csv_, cmd_notes_, cmd_save_pdf_}) {
    button->setFocusPolicy(Qt::StrongFocus);
    button->setEnabled(false);
  }
  // Clicks go through guard_ because an exception must not travel through Qt's event loop.
  connect(cmd_copy_, &QPushButton::clicked, this, [this] { guard_([this] { CopyReport(); }); });
  connect(cmd_save_csv_, &QPushButton::clicked, this, [this] { guard_([this] { SaveReportAsCsv(); }); });
  connect(cmd_notes_, &QPushButton::clicked, this, [this] { guard_([this] { ShowNotes(); }); });
  connect(cmd_save_pdf_, &QPushButton::clicked, this, [this] { guard_([this] { SaveReportAsPdf(); }); });
  // Ctrl+C and Ctrl+S anywhere in the window; a selection in Text1 takes
  // Ctrl+C first (eventFilter).
  auto* copy_key = new QShortcut(QKeySequence::Copy, &window);
  connect(copy_key, &QShortcut::activated, this, [this] {
    // The shortcut belongs to the window and stays active while the button is disabled, so the
    // button's state is tested here.
    if (cmd_copy_->isEnabled()) guard_([this] { CopyReport(); });
  });
  auto* save_key = new QShortcut(QKeySequence::Save, &window);
  connect(save_key, &QShortcut::activated, this, [this] {
    if (cmd_save_csv_->isEnabled()) guard_([this] { SaveReportAsCsv(); });
  });

  // The keyboard moves a cursor through the report, so that Enter knows
  // which line it is on; the report stays read-only.
  text1_.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text1_.installEventFilter(this);
  // Key events arrive at Text1 itself, mouse events at its viewport, so both need the filter. The
  // pointer is kept so that eventFilter can compare addresses without calling into Text1.
  viewport_ = text1_.viewport();
  viewport_->installEventFilter(this);
}

// Element i of variances must be the tenancy on line i of the report in Text1, since ExplainLine
// uses the line number as the index.
void ReportActions::SetVariances(std::vector<TenancyCheck> variances, QString database_path, bool completed) {
  variances_ = std::move(variances);
  database_path_ = std::move(database_path);
  completed_ = completed;
  // Taken when the result is handed over, so a PDF saved an hour later still carries the time of
  // the check.
  checked_at_ = std::time(nullptr);
  summary_.clear();
  cmd_copy_->setEnabled(true);
  // A check that was not completed still leaves a report to copy, but no full list to save.
  cmd_save_csv_->setEnabled(completed_);
  cmd_save_pdf_->setEnabled(completed_);
  // The notes of this check come after it (SetNotes).
  notes_ = DataNotes{};
  cmd_notes_->setText(NotesCaption(0));
  cmd_notes_->setEnabled(false);
}

void ReportActions::SetNotes(DataNotes notes) {
  notes_ = std::move(notes);
  cmd_notes_->setText(NotesCaption(notes_.notes.size()));
  // An incomplete search with no notes still enables the button, captioned "Notes (0)", so that
  // the user can learn that some are missing. A complete search with none leaves it disabled.
  cmd_notes_->setEnabled(completed_ && (!notes_.notes.empty() || !notes_.complete));
}

// database_path_ and checked_at_ keep their old values. The saves stop at completed_ and
// ExplainLine at the empty list before reading them.
void ReportActions::Clear() {
  variances_.clear();
  completed_ = false;
  summary_.clear();
  notes_ = DataNotes{};
  cmd_copy_->setEnabled(false);
  cmd_save_csv_->setEnabled(false);
  cmd_save_pdf_->setEnabled(false);
  cmd_notes_->setText(NotesCaption(0));
  cmd_notes_->setEnabled(false);
}

void ReportActions::ShowNotes() {
  if (!cmd_notes_->isEnabled()) return;
  frmNotes dialog(notes_, &window_);
  run_dialog_(dialog);
}

bool ReportActions::eventFilter(QObject* watched, QEvent* event) {
  // The event's type first: while Text1 is being destroyed it still sends
  // events here, and only these need it whole.
  if (event->type() == QEvent::ShortcutOverride && watched == &text1_) {
    // Ctrl+C copies a selection in Text1 as text; without one it is the
    // window's: copy the report.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy)) {
      // Accepting the override makes Qt send Ctrl+C to Text1 as an ordinary key press, which
      // copies the selection. Not accepting it leaves the key to the window's shortcut. Returning
      // true keeps Text1 from deciding this itself.
      key->setAccepted(text1_.textCursor().hasSelection());
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress && watched == &text1_) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the number pad carries KeypadModifier, so that bit is masked out first. Shift+Enter
    // or Ctrl+Enter does not match and goes on to Text1.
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
      // Moves the visible cursor to the clicked line as well, so that a later Enter explains the
      // same one.
      text1_.setTextCursor(cursor);
      ExplainLineLater(cursor.blockNumber());
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void ReportActions::ExplainLineLater(int line) {
  // A zero timer fires once control is back in the event loop, so the modal dialog does not open
  // inside the event filter. With this as its context, the call is dropped if the object is
  // destroyed first.
  QTimer::singleShot(0, this, [this, line] { ExplainLine(line); });
}

void ReportActions::ExplainLine(int line) {
  if (line < 0 || static_cast<std::size_t>(line) >= variances_.size()) return;
  const std::string reference = variances_[static_cast<std::size_t>(line)].reference;
  // The line must be the one the report wrote for this tenancy.
  const QString shown = text1_.document()->findBlockByNumber(line).text();
  // The words after the reference matter: the reference "A1" alone would also match a line that
  // begins "A12 will change from ".
  if (!shown.startsWith(QString::fromStdString(reference + " will change from "))) return;

  // The lambda captures locals by reference, so guard_ has to run it before returning.
  guard_([&] {
    ExplainResult result;
    try {
      result = steps_.ExplainTenancy(context_, reference);
    } catch (ProgramError& error) {
      // Fills in the tenancy if the error names none, then passes the same error on to guard_.
      if (error.tenancy().empty()) error.set_tenancy(reference);
      throw;
    }
    if (result.outcome != ExplainOutcome::kExplained) {
      steps_.messages().ShowMessage(ExplainFailureText(result.outcome, reference));
      return;
    }
    frmExplanation dialog(MakeExplanationTable(result.explanation, LocaleDecimalSeparator()), &window_);
    dialog.SetTenancyNotes(
        NotesText(steps_.FindTenancyNotes(context_, result.explanation.reference, result.explanation.periods.size())));
    TenancyStatement statement;
    statement.database_path = database_path_.toStdString();
    statement.parties = steps_.FindTenancyParties(result.explanation.reference);
    statement.made_at = static_cast<std::time_t>(QDateTime::currentSecsSinceEpoch());
    // Moved last, because the table, the notes and the parties above are all made from
    // result.explanation.
    statement.explanation = std::move(result.explanation);
    dialog.SetStatement(std::move(statement));
    run_dialog_(dialog);
  });
}

void ReportActions::CopyReport() {
  if (!cmd_copy_->isEnabled()) return;
  auto mime = std::make_unique<QMimeData>();
  // The report as Text1 shows it, and the summary line under it.
  QString text = text1_.toPlainText();
  if (!summary_.empty()) {
    // Makes sure the report ends its last line, so that exactly one line break more gives the
    // blank line before the summary: "x" and "x\n" both become "x\n\nsummary\n".
    if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    text += QLatin1Char('\n') + QString::fromStdString(summary_) + QLatin1Char('\n');
  }
  mime->setText(text);
  // Left out after an uncompleted check, where a CSV with its header alone would look like a check
  // that found no variances.
  if (completed_) mime->setData(QStringLiteral("text/csv"), QByteArray::fromStdString(VarianceCsv(variances_)));
  // The clipboard takes ownership of the data, hence the release.
  QApplication::clipboard()->setMimeData(mime.release());
  status_(completed_ ? QStringLiteral("Copied the report (%1) to the clipboard.").arg(Variances(variances_.size()))
                     : QStringLiteral("Copied the report to the clipboard."));
}

QString ReportActions::SuggestedPath(const QString& database_path, QDate today, const QString& suffix) {
  const QFileInfo database(database_path);
  // The complete base name drops the last extension only: "flats.v2.db" on 1 May 2024 gives
  // "flats.v2-variances-2024-05-01.csv". A name such as ".db" leaves nothing, so "property" stands
  // in.
  const QString base = database_path.isEmpty() || database.completeBaseName().isEmpty() ? QStringLiteral("property")
                                                                                        : database.completeBaseName();
  const QString name = base + QStringLiteral("-variances-") + today.toString(Qt::ISODate) + QLatin1Char('.') + suffix;
  QString folder = database_path.isEmpty() ? QString() : database.absolutePath();
  // The database's folder may be gone by now; then the documents folder is suggested, or the home
  // folder if there is none.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    folder = documents.isEmpty() ? QDir::homePath() : documents;
  }
  return QDir(folder).filePath(name);
}

std::optional<QString> ReportActions::ChooseFile(const SaveFileChooser& chooser, const QString& suffix) {
  const QString chosen = chooser(&window_, SuggestedPath(database_path_, today_(), suffix));
  if (chosen.isEmpty()) return std::nullopt;
  QString path = QDir::toNativeSeparators(chosen);
  if (QFileInfo(chosen).suffix().isEmpty() && !QFileInfo(chosen).isDir()) {
    // Both "report" and "report." become "report.csv", without a doubled dot.
    path = path.endsWith(QLatin1Char('.')) ? path + suffix : path + QLatin1Char('.') + suffix;
    // The user agreed to the name typed, not to replacing another file.
    if (QFileInfo::exists(path)) {
      steps_.messages().ShowMessage("The report was not saved: " + path.toStdString() +
                                    " already exists.\r\nChoose it by its full name to replace it.");
      return std::nullopt;
    }
  }
  // Tested on the finished path, suffix included. Agreeing in the file dialog to replace the file
  // does not get past this.
  if (IsTheDatabase(path, database_path_)) {
    steps_.messages().ShowMessage("The report cannot be saved over the database it came from:\r\n" +
                                  path.toStdString() + "\r\nChoose another file.");
    return std::nullopt;
  }
  return path;
}

void ReportActions::SaveReportAsCsv() {
  if (!completed_) return;
  const std::optional<QString> path = ChooseFile(choose_file_, QStringLiteral("csv"));
  // Nothing to say here: the user cancelled, or ChooseFile has already shown why not.
  if (!path) return;
  // With a byte-order mark, so that a spreadsheet reads the file as UTF-8.
  const QByteArray csv = QByteArray::fromStdString(std::string(kUtf8ByteOrderMark) + VarianceCsv(variances_));
  if (const Status saved = SaveWholeFile(*path, csv); !saved.ok()) {
    steps_.messages().ShowMessage("The report could not be saved to\r\n" + path->toStdString() + "\r\n" +
                                  saved.reason());
    return;
  }
  // Both values go into one arg call, so a "%1" or "%2" inside the path is not taken for a
  // placeholder.
  status_(QStringLiteral("Saved %1 to %2").arg(Variances(variances_.size()), QDir::toNativeSeparators(*path)));
}

void ReportActions::SaveReportAsPdf() {
  if (!completed_) return;
  const std::optional<QString> path = ChooseFile(choose_pdf_file_, QStringLiteral("pdf"));
  if (!path) return;
  PdfReport report;
  report.database_path = database_path_.toStdString();
  report.checked_at = checked_at_;
  report.summary = summary_;
  // Copied, not moved: the list is still needed for explaining lines and for further saves.
  report.checks = variances_;
  report.notes = NoteLines(notes_);
  report.decimal_separator = LocaleDecimalSeparator();
  report.program_line = ProgramLine();
  report.file_line = steps_.FileLine();
  // A failure ends in a message box and returns before the status line could claim a save.
  if (const Status written = WriteReportPdf(report, path->toStdString(), SystemPaperSize()); !written.ok()) {
    steps_.messages().ShowMessage("The report could not be saved to\r\n" + path->toStdString() + "\r\n" +
                                  written.reason());
    return;
  }
  status_(QStringLiteral("Saved %1 to %2").arg(Variances(variances_.size()), QDir::toNativeSeparators(*path)));
}

}  // namespace arrevance
