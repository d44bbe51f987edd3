#include "speech/reader_detection.h"

#include "speech/jaws.h"
#include "speech/no_reader.h"
#include "speech/nvda.h"
#include "speech/window_eyes.h"

namespace {

// Tried in this order: JAWS wins over Window-Eyes, and both win over NVDA.
constexpr const ReaderDriver* kReaders[] = {&jaws::kDriver, &window_eyes::kDriver, &nvda::kDriver};

}  // namespace

const ReaderDriver& DetectReader() {
  for (const ReaderDriver* reader : kReaders) {
    if (reader->isRunning()) return *reader;
  }
  return no_reader::kDriver;
}
