// GuiForWriting: a Qt GUI application for the time of writing a PDF file,
// when the program has none (the run without a window).
#ifndef ARREVANCE_APP_GUI_FOR_WRITING_H_
#define ARREVANCE_APP_GUI_FOR_WRITING_H_

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/system.h"

namespace arrevance {

// A Qt GUI application for the time of the writing, when the program has
// none (the run without a window): the offscreen platform, so that no
// window system is needed, only the fonts.
// Qt's own remarks on the way (a runtime folder it lacks, say) are not the
// program's to show: they are dropped while it is up, all but a fatal one.
// Thread-safety: the program's main thread only, as Qt's application.
class GuiForWriting {
 public:
  GuiForWriting() {
    if (QCoreApplication::instance() != nullptr) return;
    previous_handler_ = qInstallMessageHandler(DropMessage);
    // The offscreen platform reads font files itself: where the system keeps
    // them in one folder (Windows), it is told which, unless told already.
    const std::filesystem::path fonts = platform::SystemFontFolder();
    if (!fonts.empty() && !qEnvironmentVariableIsSet("QT_QPA_FONTDIR")) {
      qputenv("QT_QPA_FONTDIR", QString::fromStdWString(fonts.wstring()).toLocal8Bit());
    }
    app_ = std::make_unique<QGuiApplication>(argc_, argv_.data());
  }
  ~GuiForWriting() {
    if (!app_) return;
    app_.reset();
    qInstallMessageHandler(previous_handler_);
  }
  GuiForWriting(const GuiForWriting&) = delete;
  GuiForWriting& operator=(const GuiForWriting&) = delete;
  // Whether fonts can be drawn with: a GUI application, and at least one
  // font family it found (without one the pages would come out blank).
  static bool Ready() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
           !QFontDatabase::families().isEmpty();
  }

 private:
  // QGuiApplication keeps references to these for its life.
  std::array<char, 10> program_{"arrevance"};
  std::array<char, 10> option_{"-platform"};
  std::array<char, 10> platform_{"offscreen"};
  std::array<char*, 4> argv_{program_.data(), option_.data(), platform_.data(), nullptr};
  int argc_ = 3;
  std::unique_ptr<QGuiApplication> app_;
  QtMessageHandler previous_handler_ = nullptr;

  // A fatal one (no platform plugin, say) ends the program: it is said.
  static void DropMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) std::fprintf(stderr, "arrevance: %s\n", message.toLocal8Bit().constData());
  }
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_GUI_FOR_WRITING_H_
