/*
 * Turns each message into one application-modal box: ShowMessage and ShowError differ only in the
 * icon they pass to Show, which builds the box and then hands it either to the answerer or to Qt.
 */
#include "app/window/message_box_sink.h"

#include <QMessageBox>
#include <utility>

#include "app/window/screen_text.h"

namespace arrevance {

MessageBoxSink::MessageBoxSink(Answerer answerer) : answerer_(std::move(answerer)) {}

void MessageBoxSink::ShowMessage(const std::string& text) { Show(text, QMessageBox::Warning); }

void MessageBoxSink::ShowError(const std::string& text) { Show(text, QMessageBox::Critical); }

void MessageBoxSink::Show(const std::string& text, int icon) {
  QMessageBox box(static_cast<QMessageBox::Icon>(icon), QString::fromUtf8(kApplicationTitle), ScreenText(text),
                  QMessageBox::Ok, parent_.data());
  box.setWindowModality(Qt::ApplicationModal);
  // Plain text keeps markup characters in a message visible instead of letting Qt interpret them.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  if (answerer_) {
    answerer_(box);
    return;
  }
  box.exec();
}

}  // namespace arrevance
