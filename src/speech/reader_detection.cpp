#include "speech/reader_detection.h"

#include "speech/no_reader.h"

namespace {

#define TVX_READER_DRIVER(driver, ...) &driver::kDriver,
constexpr const ReaderDriver* kReaders[] = {TVX_READER_ROWS(TVX_READER_DRIVER)};
#undef TVX_READER_DRIVER

}  // namespace

const ReaderDriver& DetectReader() {
  for (const ReaderDriver* reader : kReaders) {
    if (reader->isRunning()) return *reader;
  }
  return no_reader::kDriver;
}
