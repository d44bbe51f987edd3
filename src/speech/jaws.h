// JAWS, through its library jfwapi.dll when the program finds it, or else
// through JAWS's own automation object "FreedomSci.JawsApi", which its maker
// recommends to programs that do not ship the library.
#pragma once

#include <string>

namespace jaws {

// JAWS shows its window and can be reached one way or the other. A JAWS
// that can be reached neither way counts as not running, so the next reader
// speaks instead of nobody.
bool IsRunning();

// Speaks the text (ANSI code page); interrupt cuts off what JAWS is saying.
void Say(const std::string& text, bool interrupt);

// Runs the JAWS script of that name, for example "SayLine()".
void RunScript(const std::string& name);

}  // namespace jaws
