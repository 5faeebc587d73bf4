#include "app/window/main_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QResizeEvent>
#include <algorithm>
#include <cassert>
#include <functional>
#include <string>
#include <utility>

#include "app/window/path_label.h"
#include "app/window/report_actions.h"
#include "app/window/screen_text.h"
#include "app/window/top_level_error.h"
#include "app/window/twips.h"

namespace arrevance {
namespace {

// The window as drawn up, in twips: the client area and each control.
constexpr int kClientWidth = 7515;
constexpr int kClientHeight = 4605;
constexpr TwipsRect kLabel1{120, 240, 1575, 255};
constexpr TwipsRect kLblDatabase{1800, 240, 5655, 495};
constexpr TwipsRect kCmdExit{3120, 4080, 1455, 375};
constexpr TwipsRect kText1{120, 840, 7215, 3015};

// The gaps the design leaves, kept when a control has to grow.
constexpr int kLabelGap = kLblDatabase.left - kLabel1.right();        // Label1 to lblDatabase
constexpr int kPathRightMargin = kClientWidth - kLblDatabase.right();  // lblDatabase to the edge
constexpr int kTextGap = kText1.top - kLblDatabase.bottom();           // lblDatabase to Text1
constexpr int kTextRightMargin = kClientWidth - kText1.right();        // Text1 to the edge
constexpr int kButtonGap = kCmdExit.top - kText1.bottom();             // Text1 to cmdExit
constexpr int kBottomMargin = kClientHeight - kCmdExit.bottom();       // cmdExit to the edge

constexpr const char* kUnableToStart = "Unable to start ostrelle database.";

}  // namespace

struct frmMain::Places {
  QRect label1;
  QRect lbl_database;
  QRect cmd_exit;
  QRect text1;
};

frmMain::frmMain(std::unique_ptr<RunSteps> steps, QWidget* parent)
    : QWidget(parent),
      steps_(std::move(steps)),
      label1_(new QLabel(QStringLiteral("Database Location"), this)),
      lbl_database_(new PathLabel(this)),
      cmd_exit_(new QPushButton(QStringLiteral("Exit"), this)),
      text1_(new QPlainTextEdit(this)),
      prg_progress_(new QProgressBar(this)),
      report_actions_(nullptr),
      progress_clock_([] { return std::chrono::steady_clock::now(); }) {
  assert(steps_ != nullptr);
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QString::fromUtf8(kApplicationTitle));

  label1_->setObjectName(QStringLiteral("Label1"));
  label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lbl_database_->setObjectName(QStringLiteral("lblDatabase"));
  cmd_exit_->setObjectName(QStringLiteral("cmdExit"));
  text1_->setObjectName(QStringLiteral("Text1"));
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
  setTabOrder(cmd_exit_, text1_);

  text1_->setReadOnly(true);
  text1_->setTabChangesFocus(true);
  text1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  connect(cmd_exit_, &QPushButton::clicked, this, [this] { End(kExitNormal); });

  report_actions_ = new ReportActions(*this, *text1_, *steps_, context_,
                                      [this](const std::function<void()>& action) { Guarded(action); });

  cmd_exit_->setFocus();
  resize(sizeHint());
}

frmMain::~frmMain() = default;

int frmMain::Px(int twips) const { return TwipsToPixels(twips, logicalDpiX()); }
int frmMain::Py(int twips) const { return TwipsToPixels(twips, logicalDpiY()); }

void frmMain::Load() {
  Guarded([this] {
    lbl_database_->setText(QString::fromStdString(steps_->ResolveDatabaseLocation()));
    setMinimumSize(minimumSizeHint());
    resize(sizeHint().expandedTo(size()));
    ArrangeControls();
  });
}

bool frmMain::event(QEvent* event) {
  const bool activation = event->type() == QEvent::Show || event->type() == QEvent::WindowActivate;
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
    steps_->messages().ShowMessage(kUnableToStart);
    End(kExitNotChecked);
    return;
  }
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
  text1_->setPlainText(ScreenText(report));
  report_actions_->SetVariances(steps_->Variances(), lbl_database_->text());
  // The close box while the check ran: the program ends now that it is done.
  if (close_requested_) End(kExitNormal);
}

template <typename Handler>
void frmMain::Guarded(Handler handler) {
  try {
    handler();
  } catch (...) {
    const ProgramError failure = CurrentFailure();
    steps_->messages().ShowMessage(ProgramErrorMessage(failure));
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

frmMain::Places frmMain::PlacesFor(QSize size) const {
  Places places;
  const QSize label_hint = label1_->sizeHint();
  places.label1 = QRect(Px(kLabel1.left), Py(kLabel1.top), std::max(Px(kLabel1.width), label_hint.width()),
                        std::max(Py(kLabel1.height), label_hint.height()));

  const int path_left = places.label1.x() + places.label1.width() + Px(kLabelGap);
  const int path_width = std::max(1, size.width() - Px(kPathRightMargin) - path_left);
  places.lbl_database = QRect(path_left, Py(kLblDatabase.top), path_width,
                              std::max(Py(kLblDatabase.height), lbl_database_->heightForWidth(path_width)));

  const QSize button_hint = cmd_exit_->sizeHint();
  const int button_width = std::max(Px(kCmdExit.width), button_hint.width());
  const int button_height = std::max(Py(kCmdExit.height), button_hint.height());
  // The button keeps its centre where the design has it, as a share of the width.
  const int button_centre = size.width() * (2 * kCmdExit.left + kCmdExit.width) / (2 * kClientWidth);
  places.cmd_exit = QRect(button_centre - button_width / 2, size.height() - Py(kBottomMargin) - button_height,
                          button_width, button_height);

  const int text_top =
      std::max(Py(kText1.top), places.lbl_database.y() + places.lbl_database.height() + Py(kTextGap));
  const int text_left = Px(kText1.left);
  places.text1 = QRect(text_left, text_top, std::max(1, size.width() - Px(kTextRightMargin) - text_left),
                       std::max(1, places.cmd_exit.y() - Py(kButtonGap) - text_top));
  return places;
}

QSize frmMain::minimumSizeHint() const {
  // Wide enough for lblDatabase to keep its designed width beside a widened
  // Label1, and high enough for Text1 to keep its designed height.
  const QSize design(Px(kClientWidth), Py(kClientHeight));
  const Places at_design = PlacesFor(design);
  int width =
      std::max(design.width(), at_design.lbl_database.x() + Px(kLblDatabase.width) + Px(kPathRightMargin));
  Places places = PlacesFor(QSize(width, design.height()));
  // Room on the bottom row for Copy and Save as CSV on either side of Exit.
  const QSize button = report_actions_->ButtonSize(places.cmd_exit.size());
  const int left_room = places.text1.x() + button.width() + Px(kText1.left) + places.cmd_exit.width() / 2;
  const int right_room =
      Px(kTextRightMargin) + button.width() + Px(kText1.left) + (places.cmd_exit.width() + 1) / 2;
  const int centre_twips = 2 * kCmdExit.left + kCmdExit.width;  // the centre's share: this / (2 * kClientWidth)
  const int wide_enough = std::max(left_room * 2 * kClientWidth / centre_twips + 1,
                                   right_room * 2 * kClientWidth / (2 * kClientWidth - centre_twips) + 1);
  if (wide_enough > width) {
    width = wide_enough;
    places = PlacesFor(QSize(width, design.height()));
  }
  const int height = std::max(design.height(), places.text1.y() + Py(kText1.height) + Py(kButtonGap) +
                                                   places.cmd_exit.height() + Py(kBottomMargin));
  return QSize(width, height);
}

QSize frmMain::sizeHint() const { return minimumSizeHint(); }

void frmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ArrangeControls();
}

void frmMain::ArrangeControls() {
  const Places places = PlacesFor(size());
  label1_->setGeometry(places.label1);
  lbl_database_->setGeometry(places.lbl_database);
  cmd_exit_->setGeometry(places.cmd_exit);
  text1_->setGeometry(places.text1);
  report_actions_->Arrange(places.text1, places.cmd_exit);
  // The progress bar lies across the middle of Text1, which is empty while
  // the check runs.
  const int bar_height = prg_progress_->sizeHint().height();
  const int bar_margin = Px(kText1.left);
  prg_progress_->setGeometry(places.text1.x() + bar_margin,
                             places.text1.y() + (places.text1.height() - bar_height) / 2,
                             std::max(1, places.text1.width() - 2 * bar_margin), bar_height);
}

}  // namespace arrevance
