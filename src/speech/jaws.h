// JAWS, through its library jfwapi.dll when the program finds it, or else
// through JAWS's own automation object "FreedomSci.JawsApi", which its maker
// recommends to programs that do not ship the library. It speaks and runs
// scripts; JAWS brailles on its own.
#pragma once

#include "speech/reader_driver.h"

namespace jaws {

// A JAWS that shows its window but can be reached neither way counts as not
// running, so the next reader speaks instead of nobody.
extern const ReaderDriver kDriver;

}  // namespace jaws
