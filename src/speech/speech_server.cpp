#include <string>

#include "speech/speech_output.h"

// The automation server route is not connected yet: Window-Eyes and SAPI
// speech are silent until it is.
void SayThroughServer(const std::string& text, const std::string& method) {
  (void)text;
  (void)method;
}
