// NVDA, through its controller client library (nvdaControllerClient32.dll,
// or nvdaControllerClient.dll as current NVDA packages name it).
#pragma once

#include <string>

namespace nvda {

// The library was found and says NVDA runs.
bool IsRunning();

// Cuts off what NVDA is saying.
void CancelSpeech();

// Speaks the text (ANSI code page) and then shows the same text on the
// braille display.
void SpeakAndBraille(const std::string& text);

}  // namespace nvda
