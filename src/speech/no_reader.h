// The way the program speaks when no screen reader runs: the "Say.Tools"
// server's SAPI speech ("SAPISay") where the server is installed, SAPI's own
// voice where it is not.
#pragma once

#include "speech/reader_driver.h"

namespace no_reader {

// Always there; it only speaks.
extern const ReaderDriver kDriver;

}  // namespace no_reader
