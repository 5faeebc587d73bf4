// MessageSink is how the core shows the user a message: a modal box with an
// OK button only, no icon, titled with the application's title. The window,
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
};

}  // namespace arrevance

#endif  // ARREVANCE_ERRORS_MESSAGE_SINK_H_
