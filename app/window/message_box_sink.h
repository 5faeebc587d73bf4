// MessageBoxSink shows the core's messages as the window's message boxes:
// modal, an OK button only, the standard warning icon (the error icon for
// ShowError), titled "Arrevance". Each ShowMessage
// returns once the box has been dismissed.
//
// Tests answer the boxes through an Answerer: it is handed each box, fully
// built, in place of the box being run as a modal dialog; it may read it and
// returns to dismiss it. Without one the box is shown to the user.
#ifndef ARREVANCE_APP_WINDOW_MESSAGE_BOX_SINK_H_
#define ARREVANCE_APP_WINDOW_MESSAGE_BOX_SINK_H_

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "errors/message_sink.h"

class QMessageBox;

namespace arrevance {

class MessageBoxSink : public MessageSink {
 public:
  using Answerer = std::function<void(QMessageBox& box)>;

  explicit MessageBoxSink(Answerer answerer = {});

  // The window the boxes are centred on; none (the default) centres them on
  // the screen. The window may be destroyed before the sink.
  void SetParentWindow(QWidget* window) { parent_ = window; }

  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;

 private:
  // icon: a QMessageBox::Icon.
  void Show(const std::string& text, int icon);

 private:
  Answerer answerer_;
  QPointer<QWidget> parent_;
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_MESSAGE_BOX_SINK_H_
