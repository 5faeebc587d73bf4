// MessageSink is how the core shows the user a message: a modal box with an
// OK button only, titled with the application's title, with the system's
// warning icon, or its error icon for a failure (ShowError). The window,
// the headless run and the tests each implement it. ShowMessage returns once
// the user has dismissed the message.
#ifndef ARREVANCE_ERRORS_MESSAGE_SINK_H_
#define ARREVANCE_ERRORS_MESSAGE_SINK_H_

#include <string>

namespace arrevance {

inline constexpr const char* kApplicationTitle = "Arrevance";

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // text is UTF-8; line breaks are "\r\n".
  virtual void ShowMessage(const std::string& text) = 0;
  // A failure: shown as ShowMessage shows a message, where a sink tells them
  // apart with the error icon.
  virtual void ShowError(const std::string& text) { ShowMessage(text); }
};

}  // namespace arrevance

#endif  // ARREVANCE_ERRORS_MESSAGE_SINK_H_
