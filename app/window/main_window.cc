#include "app/window/main_window.h"

#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QResizeEvent>
#include <QShortcut>
#include <QTableView>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <cassert>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/check_summary.h"
#include "app/report_pdf.h"
#include "app/top_level_error.h"
#include "app/window/aged_arrears_dialog.h"
#include "app/window/dropped_file.h"
#include "app/window/history_actions.h"
#include "app/window/open_dialog.h"
#include "app/window/path_label.h"
#include "app/window/print_support.h"
#include "app/window/report_actions.h"
#include "app/window/screen_text.h"
#include "app/window/twips.h"
#include "app/window/variance_table.h"
#include "app/window/visual_order.h"

// The icons' resource is in a static library: it is registered by hand.
static void RegisterIcons() { Q_INIT_RESOURCE(icons); }

namespace arrevance {

const char* const kReportCaption =
    "Tenancies whose recorded owing differs from the recalculation. Nothing in the database has been changed. "
    "Double-click a line to see why.";

namespace {

// The window as drawn up, in twips: the client area and each control.
constexpr int kClientWidth = 7515;
constexpr int kClientHeight = 4605;
constexpr TwipsRect kLabel1{120, 240, 1575, 255};
constexpr TwipsRect kLblDatabase{1800, 240, 5655, 495};
constexpr TwipsRect kCmdExit{3120, 4080, 1455, 375};
constexpr TwipsRect kText1{120, 840, 7215, 3015};

// The gaps the design leaves, kept when a control has to grow.
constexpr int kLabelGap = kLblDatabase.left - kLabel1.right();         // Label1 to lblDatabase
constexpr int kPathRightMargin = kClientWidth - kLblDatabase.right();  // lblDatabase to the edge
constexpr int kTextGap = kText1.top - kLblDatabase.bottom();           // lblDatabase to Text1
constexpr int kTextRightMargin = kClientWidth - kText1.right();        // Text1 to the edge
constexpr int kButtonGap = kCmdExit.top - kText1.bottom();             // Text1 to cmdExit
constexpr int kBottomMargin = kClientHeight - kCmdExit.bottom();       // cmdExit to the edge

// The one local file that a drag carries, or the empty text.
QString DraggedFile(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) return {};
  const QUrl url = mime->urls().front();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  return QFileInfo(path).isDir() ? QString() : path;
}

}  // namespace

struct frmMain::Places {
  QRect label1;
  QRect lbl_database;
  QRect cmd_exit;
  std::vector<std::pair<QPushButton*, QRect>> buttons;  // the others on the buttons' rows
  int buttons_top = 0;                                  // the top of the upper row
  QRect lbl_caption;
  QRect tabs;
  QRect text1;
  QRect lbl_summary;
  QRect lbl_status;
};

frmMain::frmMain(std::unique_ptr<RunSteps> steps, QWidget* parent)
    : QWidget(parent),
      steps_(std::move(steps)),
      label1_(new QLabel(QStringLiteral("Database Location:"), this)),
      lbl_database_(new PathLabel(this)),
      cmd_exit_(new QPushButton(QStringLiteral("E&xit"), this)),
      cmd_open_(new QPushButton(QString::fromUtf8("&Open\u2026"), this)),
      cmd_print_(new QPushButton(QString::fromUtf8("P&rint\u2026"), this)),
      lbl_caption_(new QLabel(this)),
      cmd_aged_(new QPushButton(QString::fromUtf8("Arrears by &age\u2026"), this)),
      text1_(new QPlainTextEdit(this)),
      lbl_summary_(new QLabel(this)),
      lbl_status_(new QLabel(this)),
      prg_progress_(new QProgressBar(this)),
      report_actions_(nullptr),
      progress_clock_([] { return std::chrono::steady_clock::now(); }),
      choose_database_(AskForDatabase) {
  assert(steps_ != nullptr);
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QString::fromUtf8(kApplicationTitle));
  RegisterIcons();
  setWindowIcon(QIcon(QStringLiteral(":/icons/arrevance.svg")));

  label1_->setObjectName(QStringLiteral("Label1"));
  label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lbl_database_->setObjectName(QStringLiteral("lblDatabase"));
  cmd_exit_->setObjectName(QStringLiteral("cmdExit"));
  cmd_open_->setObjectName(QStringLiteral("cmdOpen"));
  cmd_open_->setToolTip(QStringLiteral("Open another database and check it"));
  cmd_open_->setFocusPolicy(Qt::StrongFocus);
  cmd_open_->setEnabled(false);  // once the first run is over
  setAcceptDrops(true);
  lbl_caption_->setObjectName(QStringLiteral("lblCaption"));
  lbl_caption_->setTextFormat(Qt::PlainText);
  lbl_caption_->setWordWrap(true);
  lbl_caption_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lbl_caption_->setFocusPolicy(Qt::NoFocus);
  lbl_caption_->hide();
  text1_->setObjectName(QStringLiteral("Text1"));
  lbl_summary_->setObjectName(QStringLiteral("lblSummary"));
  lbl_summary_->setTextFormat(Qt::PlainText);
  lbl_summary_->setWordWrap(true);
  lbl_summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lbl_summary_->setFocusPolicy(Qt::NoFocus);
  lbl_summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lbl_status_->setObjectName(QStringLiteral("lblStatus"));
  lbl_status_->setTextFormat(Qt::PlainText);
  lbl_status_->setFocusPolicy(Qt::NoFocus);
  prg_progress_->setObjectName(QStringLiteral("prgProgress"));
  prg_progress_->setFocusPolicy(Qt::NoFocus);
  prg_progress_->setTextVisible(true);
  prg_progress_->setAlignment(Qt::AlignCenter);
  prg_progress_->hide();

  // Labels take no focus; the button comes before the text box.
  label1_->setFocusPolicy(Qt::NoFocus);
  lbl_database_->setFocusPolicy(Qt::NoFocus);
  cmd_exit_->setFocusPolicy(Qt::StrongFocus);
  text1_->setFocusPolicy(Qt::StrongFocus);

  text1_->setReadOnly(true);
  text1_->setTabChangesFocus(true);
  text1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  connect(cmd_exit_, &QPushButton::clicked, this, [this] { End(exit_status_); });
  connect(cmd_open_, &QPushButton::clicked, this, [this] { ChooseAndOpenDatabase(); });
  cmd_aged_->setObjectName(QStringLiteral("cmdAgedArrears"));
  cmd_aged_->setToolTip(QStringLiteral("Who owes how much, and for how long"));
  cmd_aged_->setFocusPolicy(Qt::StrongFocus);
  cmd_aged_->setEnabled(false);  // once a check is completed
  run_dialog_ = [](QDialog& dialog) { dialog.exec(); };
  connect(cmd_aged_, &QPushButton::clicked, this, [this] { Guarded([this] { ShowAgedArrears(); }); });
  cmd_print_->setObjectName(QStringLiteral("cmdPrint"));
  cmd_print_->setToolTip(QStringLiteral("Print the report (Ctrl+P)"));
  cmd_print_->setFocusPolicy(Qt::StrongFocus);
  cmd_print_->setEnabled(false);  // once a report is shown
  cmd_print_->setVisible(CanPrint());
  connect(cmd_print_, &QPushButton::clicked, this, [this] { PrintReport(); });
  auto* print_key = new QShortcut(QKeySequence::Print, this);
  connect(print_key, &QShortcut::activated, this, [this] { PrintReport(); });

  report_actions_ = new ReportActions(
      *this, *text1_, *steps_, context_, [this](const std::function<void()>& action) { Guarded(action); },
      [this](const QString& text) { SetStatus(text); });
  history_actions_ = new HistoryActions(*this, *steps_);
  variance_table_ = new VarianceTable(*this, *text1_, [this](int line) { report_actions_->ExplainLine(line); });
  auto* open_key = new QShortcut(QKeySequence::Open, this);
  connect(open_key, &QShortcut::activated, this, [this] {
    if (cmd_open_->isEnabled()) ChooseAndOpenDatabase();
  });

  cmd_exit_->setFocus();
  resize(sizeHint());
}

frmMain::~frmMain() = default;

int frmMain::Px(int twips) const { return TwipsToPixels(twips, logicalDpiX()); }
int frmMain::Py(int twips) const { return TwipsToPixels(twips, logicalDpiY()); }

void frmMain::Load() {
  Guarded([this] {
    lbl_database_->setText(QDir::toNativeSeparators(QString::fromStdString(steps_->ResolveDatabaseLocation())));
    PathChanged();
  });
}

void frmMain::PathChanged() {
  setMinimumSize(minimumSizeHint());
  resize(sizeHint().expandedTo(size()));
  ArrangeControls();
}

bool frmMain::event(QEvent* event) {
  const bool activation = event->type() == QEvent::Show || event->type() == QEvent::WindowActivate;
  // The focus is shown from the start, not only once a key has moved it
  // (activating the window would hide it again).
  if (activation) setAttribute(Qt::WA_KeyboardFocusChange);
  if (activation && !run_queued_) {
    // Queued, so that the window is up before the run holds the thread.
    run_queued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { Guarded([this] { Run(); }); }, Qt::QueuedConnection);
  }
  return QWidget::event(event);
}

void frmMain::Run() {
  if (ended_) return;
  const std::string path = lbl_database_->text().toStdString();
  if (!steps_->StartDatabase(path)) {
    NotStarted(path, false);
    if (ended_) return;
    // No dead end: the window stays for a database to be opened, and Exit
    // ends with the status the run would have had.
    exit_status_ = kExitNotChecked;
    run_done_ = true;
    cmd_open_->setEnabled(true);
    cmd_open_->setFocus();
    return;
  }
  ShowOpenFile(path);
  CheckAndShow();
  if (ended_) return;
  run_done_ = true;
  cmd_open_->setEnabled(true);
}

void frmMain::NotStarted(const std::string& path, bool opened_by_user) {
  steps_->messages().ShowError(kUnableToStartMessage);
  steps_->messages().ShowMessage(steps_->StartFailureAdvice(path, opened_by_user));
  ShowOpenFile({});
  ShowCaption(QString::fromStdString(steps_->NoDatabaseLine(path, opened_by_user)));
}

void frmMain::ShowOpenFile(const std::string& path) {
  const QString title = QString::fromUtf8(kApplicationTitle);
  if (path.empty()) {
    setWindowTitle(title);
    return;
  }
  const QString name = QFileInfo(QString::fromStdString(path)).fileName();
  setWindowTitle(name.isEmpty() ? title : name + QStringLiteral(" \u2014 ") + title);
}

void frmMain::ShowCaption(const QString& text) {
  if (text == lbl_caption_->text() && lbl_caption_->isHidden() == text.isEmpty()) return;
  lbl_caption_->setText(text);
  lbl_caption_->setVisible(!text.isEmpty());
  PathChanged();
}

void frmMain::CheckAndShow() {
  std::string report;
  {
    ProgressDisplay progress(*prg_progress_, progress_clock_);
    checking_ = true;
    struct Done {
      bool& checking;
      ~Done() { checking = false; }
    } done{checking_};
    report = steps_->CheckVariances(context_, progress);
  }
  text1_->setPlainText(ScreenText(ReportUnderWarning(steps_->Summary(), report)));
  cmd_print_->setEnabled(!report.empty());
  const bool listed = steps_->CheckCompleted() && !steps_->Variances().empty();
  const int tabs_height = variance_table_->TabsHeight();
  if (listed) {
    variance_table_->SetVariances(steps_->Variances(), steps_->TenantNames());
  } else {
    variance_table_->Clear();
  }
  if (variance_table_->TabsHeight() != tabs_height) PathChanged();
  ShowCaption(listed ? QString::fromUtf8(kReportCaption) : QString());
  report_actions_->SetVariances(steps_->Variances(), lbl_database_->text(), steps_->CheckCompleted());
  ShowSummary(steps_->Summary());
  history_actions_->Checked(true);
  if (const QString history_status = history_actions_->StatusText(QString()); !history_status.isEmpty()) {
    SetStatus(history_status);
  }
  if (steps_->Summary()) report_actions_->SetSummary(SummaryLine(*steps_->Summary()));
  if (steps_->CheckCompleted()) report_actions_->SetNotes(steps_->FindNotes(context_));
  cmd_aged_->setEnabled(steps_->CheckCompleted());
  // The close box while the check ran: the program ends now that it is done.
  if (close_requested_) End(kExitNormal);
}

void frmMain::OpenDatabase(const QString& chosen) {
  if (ended_ || checking_ || !run_done_ || chosen.isEmpty()) return;
  // Shown, logged and opened in the system's own spelling, however chosen.
  const QString path = QDir::toNativeSeparators(chosen);
  Guarded([&] {
    lbl_database_->setText(path);
    PathChanged();
    text1_->clear();
    cmd_print_->setEnabled(false);
    report_actions_->Clear();
    variance_table_->Clear();
    cmd_aged_->setEnabled(false);
    ShowSummary(std::nullopt);
    ShowCaption(QString());
    SetStatus(QString());
    if (!steps_->StartDatabase(path.toStdString())) {
      NotStarted(path.toStdString(), true);
      SetStatus(QStringLiteral("Not checked: the database could not be started."));
      return;
    }
    ShowOpenFile(path.toStdString());
    // A database is open and checked: Exit ends as after a good run.
    exit_status_ = kExitNormal;
    CheckAndShow();
    SetStatus(history_actions_->StatusText(QStringLiteral("Checked %1").arg(path)));
  });
}

void frmMain::PrintReport() {
  if (ended_ || checking_ || !cmd_print_->isEnabled() || !CanPrint()) return;
  // The report as Text1 shows it, under the database's path and the caption,
  // and the summary line after it; numbered as the PDF report's pages are.
  QTextDocument document;
  QFont font(QStringLiteral("monospace"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSizeF(9);
  document.setDefaultFont(font);
  QString text = QStringLiteral("Database: ") + lbl_database_->text() + QStringLiteral("\n\n");
  if (!lbl_caption_->isHidden()) text += lbl_caption_->text() + QStringLiteral("\n\n");
  text += text1_->toPlainText();
  if (!lbl_summary_->text().isEmpty()) text += QStringLiteral("\n\n") + lbl_summary_->text();
  document.setPlainText(text);
  const bool printed = PrintPages(
      this, QStringLiteral("Print the variance report"),
      [&](QPagedPaintDevice& device) { return DrawNumberedPages(document, device, font); }, print_output_);
  SetStatus(printed ? QStringLiteral("Printed the report.") : QStringLiteral("The report was not printed."));
}

void frmMain::ShowSummary(const std::optional<CheckSummary>& summary) {
  const QString text =
      summary ? history_actions_->SummaryText(QString::fromStdString(SummaryLine(*summary))) : QString();
  if (text == lbl_summary_->text()) return;
  lbl_summary_->setText(text);
  PathChanged();
}

void frmMain::SetStatus(const QString& text) {
  status_text_ = text;
  lbl_status_->setToolTip(text);
  lbl_status_->setText(lbl_status_->fontMetrics().elidedText(text, Qt::ElideMiddle, lbl_status_->width()));
}

void frmMain::ChooseAndOpenDatabase() {
  if (ended_ || checking_ || !run_done_) return;
  const QFileInfo current(lbl_database_->text());
  QString folder = current.absolutePath();
  if (lbl_database_->text().isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  OpenDatabase(choose_database_(this, folder));
}

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (run_done_ && !checking_ && !ended_ && !DraggedFile(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  }
}

void frmMain::dropEvent(QDropEvent* event) {
  const QString path = DraggedFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  if (!IsDatabaseToOpen(path)) {
    SetStatus(RefusedDropText(path));
    return;
  }
  // After the drop is done: the check holds the thread.
  QMetaObject::invokeMethod(
      this, [this, path] { OpenDatabase(path); }, Qt::QueuedConnection);
}

template <typename Handler>
void frmMain::Guarded(Handler handler) {
  try {
    handler();
  } catch (...) {
    ShowCurrentFailure(steps_->messages());
    End(kExitUnhandledError);
  }
}

void frmMain::End(int status) {
  if (ended_) return;
  ended_ = true;
  exit_status_ = status;
  close();
  emit ended(status);
}

void frmMain::closeEvent(QCloseEvent* event) {
  if (checking_ && !ended_) {
    // The progress display lets the window system's events in while the
    // check runs; a close among them waits for the check, as a click does.
    close_requested_ = true;
    event->ignore();
    return;
  }
  // The close box ends the program like the Exit button.
  if (!ended_) {
    ended_ = true;
    exit_status_ = kExitNormal;
    emit ended(kExitNormal);
  }
  event->accept();
}

void frmMain::ShowAgedArrears() {
  if (!steps_->CheckCompleted() || checking_) return;
  frmAgedArrears* shown = nullptr;
  frmAgedArrears dialog(
      steps_->Arrears(), lbl_database_->text(), QDate::currentDate(),
      [this, &shown](const std::string& reference) {
        Guarded([&] { ShowExplanation(*steps_, context_, reference, *shown, run_dialog_); });
      },
      steps_->messages(), this);
  shown = &dialog;
  run_dialog_(dialog);
}

QSize frmMain::ExitSize() const {
  const QSize hint = cmd_exit_->sizeHint();
  return QSize(std::max(Px(kCmdExit.width), hint.width()), std::max(Py(kCmdExit.height), hint.height()));
}

frmMain::ButtonRows frmMain::RowButtons() const {
  ButtonRows rows;
  rows.left = {history_actions_->button(), cmd_open_, report_actions_->copy_button(), cmd_aged_};
  // Print only where the build prints; the others close up.
  if (CanPrint()) rows.left.push_back(cmd_print_);
  rows.right = {report_actions_->notes_button(), report_actions_->save_button(), report_actions_->save_pdf_button()};
  return rows;
}

int frmMain::OneRowWidth() const {
  // The left buttons from Text1's left edge up to Exit, which keeps its
  // centre at the design's share of the width, and the right ones from Exit
  // up to Text1's right edge.
  const ButtonRows rows = RowButtons();
  const QSize exit = ExitSize();
  const QSize button = ButtonSize(exit);
  const int gap = Px(kText1.left);
  const int left_room =
      Px(kText1.left) + static_cast<int>(rows.left.size()) * (button.width() + gap) + exit.width() / 2;
  const int right_room =
      Px(kTextRightMargin) + static_cast<int>(rows.right.size()) * (button.width() + gap) + (exit.width() + 1) / 2;
  const int centre_twips = 2 * kCmdExit.left + kCmdExit.width;  // the centre's share: this / (2 * kClientWidth)
  return std::max(left_room * 2 * kClientWidth / centre_twips + 1,
                  right_room * 2 * kClientWidth / (2 * kClientWidth - centre_twips) + 1);
}

int frmMain::TwoRowsWidth() const {
  const ButtonRows rows = RowButtons();
  const QSize exit = ExitSize();
  const QSize button = ButtonSize(exit);
  const int gap = Px(kText1.left);
  const auto row_width = [&](std::size_t count) {
    return static_cast<int>(count) * button.width() + static_cast<int>(count - 1) * gap;
  };
  // The lower row ends with Exit.
  const int lower = row_width(rows.right.size()) + gap + exit.width();
  return Px(kText1.left) + std::max(row_width(rows.left.size()), lower) + Px(kTextRightMargin);
}

frmMain::Places frmMain::PlacesFor(QSize size) const {
  Places places;
  const QSize label_hint = label1_->sizeHint();
  places.label1 = QRect(Px(kLabel1.left), Py(kLabel1.top), std::max(Px(kLabel1.width), label_hint.width()),
                        std::max(Py(kLabel1.height), label_hint.height()));

  const int path_left = places.label1.x() + places.label1.width() + Px(kLabelGap);
  const int path_width = std::max(1, size.width() - Px(kPathRightMargin) - path_left);
  places.lbl_database = QRect(path_left, Py(kLblDatabase.top), path_width,
                              std::max(Py(kLblDatabase.height), lbl_database_->heightForWidth(path_width)));

  const int text_left = Px(kText1.left);
  const int text_width = std::max(1, size.width() - Px(kTextRightMargin) - text_left);
  const int text_right = text_left + text_width;  // one past Text1's right edge

  // The status line at the bottom, kept by the design's bottom margin from
  // the edge and from the buttons above it.
  const int status_height = lbl_status_->fontMetrics().height();
  const int status_top = size.height() - Py(kBottomMargin) - status_height;
  places.lbl_status = QRect(text_left, status_top, text_width, status_height);

  // The buttons: on Exit's row as the design has it where the window is
  // wide enough; otherwise on two rows, History to Print above, Notes to
  // Save as PDF below from the left and Exit at the right end.
  const ButtonRows rows = RowButtons();
  const QSize exit = ExitSize();
  const QSize button = ButtonSize(exit);
  const int gap = Px(kText1.left);
  const int step = button.width() + gap;
  const int bottom_row = status_top - Py(kBottomMargin) - button.height();
  if (size.width() >= OneRowWidth()) {
    // Exit keeps its centre where the design has it, as a share of the width.
    const int centre = size.width() * (2 * kCmdExit.left + kCmdExit.width) / (2 * kClientWidth);
    places.cmd_exit = QRect(QPoint(centre - exit.width() / 2, bottom_row), exit);
    for (std::size_t i = 0; i < rows.left.size(); ++i) {
      places.buttons.emplace_back(rows.left[i],
                                  QRect(QPoint(text_left + static_cast<int>(i) * step, bottom_row), button));
    }
    // Save as PDF under Text1's right edge, the others left of it.
    for (std::size_t i = 0; i < rows.right.size(); ++i) {
      const int from_right = static_cast<int>(rows.right.size() - i);
      places.buttons.emplace_back(rows.right[i],
                                  QRect(QPoint(text_right - from_right * step + gap, bottom_row), button));
    }
    places.buttons_top = bottom_row;
  } else {
    const int top_row = bottom_row - Py(kText1.left) - button.height();
    for (std::size_t i = 0; i < rows.left.size(); ++i) {
      places.buttons.emplace_back(rows.left[i], QRect(QPoint(text_left + static_cast<int>(i) * step, top_row), button));
    }
    for (std::size_t i = 0; i < rows.right.size(); ++i) {
      places.buttons.emplace_back(rows.right[i],
                                  QRect(QPoint(text_left + static_cast<int>(i) * step, bottom_row), button));
    }
    places.cmd_exit = QRect(QPoint(text_right - exit.width(), bottom_row), exit);
    places.buttons_top = top_row;
  }

  int text_top = std::max(Py(kText1.top), places.lbl_database.y() + places.lbl_database.height() + Py(kTextGap));
  // The caption, when there is one, above the report, which moves down by
  // its height and a gap as wide as the margin.
  if (!lbl_caption_->isHidden()) {
    const int caption_height = std::max(lbl_caption_->fontMetrics().height(), lbl_caption_->heightForWidth(text_width));
    places.lbl_caption = QRect(text_left, text_top, text_width, caption_height);
    text_top += caption_height + Py(kText1.left);
  }
  // The tabs' row (Report, Table) above it, when there is a table.
  const int tabs_height = variance_table_ != nullptr ? variance_table_->TabsHeight() : 0;
  if (tabs_height > 0) {
    places.tabs = QRect(text_left, text_top, text_width, tabs_height);
    text_top += tabs_height;
  }
  // The summary line above the buttons, as far from them as Text1 is from
  // Exit in the design, and as far from Text1 as the status line is from
  // the buttons; as many lines high as its text needs at Text1's width.
  const int summary_height = std::max(lbl_summary_->fontMetrics().height(), lbl_summary_->heightForWidth(text_width));
  const int summary_top = places.buttons_top - Py(kButtonGap) - summary_height;
  places.lbl_summary = QRect(text_left, summary_top, text_width, summary_height);
  places.text1 = QRect(text_left, text_top, text_width, std::max(1, summary_top - Py(kBottomMargin) - text_top));
  return places;
}

QSize frmMain::minimumSizeHint() const {
  // Wide enough for lblDatabase to keep its designed width beside a widened
  // Label1 and for the buttons on two rows, and high enough for Text1 to
  // keep its designed height.
  const QSize design(Px(kClientWidth), Py(kClientHeight));
  const Places at_design = PlacesFor(design);
  const int width = std::max(
      {design.width(), at_design.lbl_database.x() + Px(kLblDatabase.width) + Px(kPathRightMargin), TwoRowsWidth()});
  const Places places = PlacesFor(QSize(width, design.height()));
  const int below_summary = design.height() - places.buttons_top;  // the buttons and the status line
  const int height = std::max(design.height(), places.text1.y() + Py(kText1.height) + Py(kBottomMargin) +
                                                   places.lbl_summary.height() + Py(kButtonGap) + below_summary);
  return QSize(width, height);
}

QSize frmMain::sizeHint() const { return minimumSizeHint(); }

QSize frmMain::ButtonSize(QSize exit_size) const {
  QSize size = exit_size;
  const ButtonRows rows = RowButtons();
  for (const auto* group : {&rows.left, &rows.right}) {
    for (const QPushButton* button : *group) size = size.expandedTo(button->sizeHint());
  }
  return size;
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ArrangeControls();
}

void frmMain::ArrangeControls() {
  const Places places = PlacesFor(size());
  label1_->setGeometry(places.label1);
  lbl_database_->setGeometry(places.lbl_database);
  cmd_exit_->setGeometry(places.cmd_exit);
  lbl_caption_->setGeometry(places.lbl_caption);
  text1_->setGeometry(places.text1);
  variance_table_->Arrange(places.tabs, places.text1);
  lbl_summary_->setGeometry(places.lbl_summary);
  lbl_status_->setGeometry(places.lbl_status);
  SetStatus(status_text_);
  for (const auto& [button, place] : places.buttons) button->setGeometry(place);
  FollowVisualTabOrder(*this);
  // The progress bar lies across the middle of Text1, which is empty while
  // the check runs.
  const int bar_height = prg_progress_->sizeHint().height();
  const int bar_margin = Px(kText1.left);
  prg_progress_->setGeometry(places.text1.x() + bar_margin, places.text1.y() + (places.text1.height() - bar_height) / 2,
                             std::max(1, places.text1.width() - 2 * bar_margin), bar_height);
}

}  // namespace arrevance
