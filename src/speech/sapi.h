// SAPI's automation voice "SAPI.SpVoice", which every Windows has: it speaks
// when no screen reader runs and the "Say.Tools" server is not installed.
#pragma once

#include <string>

namespace sapi {

// Speaks the text (ANSI code page) without waiting for the voice to finish;
// interrupt first throws away what the voice has not said yet. False when
// the voice cannot be made or does not take the text; a voice that refused
// is let go, and the next call makes a new one.
bool Say(const std::string& text, bool interrupt);

}  // namespace sapi
