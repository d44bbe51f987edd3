// JAWS, through its library jfwapi.dll when the program finds it, or else
// through JAWS's own automation object "FreedomSci.JawsApi", which its maker
// recommends to programs that do not ship the library. It speaks and runs
// scripts either way; braille goes through the automation object, which
// runs JAWS's braille function, and only where that object is registered.
#pragma once

#include <string>

#include "speech/reader_driver.h"

namespace jaws {

// A JAWS that shows its window but can be reached neither way counts as not
// running, so the next reader speaks instead of nobody.
extern const ReaderDriver kDriver;

// The JAWS script call that shows the text (ANSI code page) in braille: the
// text becomes a script string, so its quotes and backslashes are escaped
// and control characters become blanks.
std::string BrailleCall(const std::string& text);

}  // namespace jaws
