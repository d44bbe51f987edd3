// Window-Eyes, found by its external-control window and spoken to through
// the "Say.Tools" server's method "WESay", which has no interrupt: what
// Window-Eyes is saying runs on.
#pragma once

#include "speech/reader_driver.h"

namespace window_eyes {

extern const ReaderDriver kDriver;

}  // namespace window_eyes
