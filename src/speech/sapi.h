// SAPI's automation voice "SAPI.SpVoice", which every Windows has: the
// voice that speaks when no screen reader runs and the "Say.Tools" server
// is not installed.
#pragma once

#include <string>

namespace sapi {

// Speaks the text (ANSI code page) without waiting for the voice to finish;
// interrupt first throws away what the voice has not said yet. False when
// the voice cannot be made or does not take the text.
bool Speak(const std::string& text, bool interrupt);

// Lets the calling thread's voice go; the next Speak on it makes a new one.
void ForgetVoice();

}  // namespace sapi
