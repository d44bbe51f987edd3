// NVDA, through its controller client library (nvdaControllerClient32.dll,
// or nvdaControllerClient.dll as current NVDA packages name it). It speaks,
// brailles and cancels; it runs no scripts.
#pragma once

#include "speech/reader_driver.h"

namespace nvda {

// An NVDA without its client library counts as not running.
extern const ReaderDriver kDriver;

}  // namespace nvda
