// libFuzzer target: arbitrary bytes as the custom names file, read the way
// start-up reads it (".\TVX.xml", through the program's speech). Under the
// fuzz build's AddressSanitizer and checked standard library a write past
// the 127 button labels, a leak or a crash stops the run.
//
// One speech object serves every input, as one serves a whole run of the
// program: the thread that made it waits for each of its requests, so an
// input's speech and boxes are over before the next input is read. Each
// input gets a table of its own, as each start of the program does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "names/custom_names.h"
#include "speech/speech_output.h"

namespace {

std::string folder;
std::unique_ptr<SpeechOutput> speech;

void EndRun() {
  speech.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/tvx-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  folder = pattern;
  std::filesystem::current_path(folder);
  // No trace sink: boxes and speech (through the Say.Tools server, as no
  // screen reader runs) go nowhere.
  speech = std::make_unique<SpeechOutput>();
  std::atexit(EndRun);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream file("TVX.xml", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CustomNameTable names;
  LoadCustomNames(".\\TVX.xml", names, *speech);
  // Looks every label up, so a dangling or corrupt entry shows here.
  std::size_t characters = 0;
  for (std::uint8_t note = 0; note < kButtonLabelCount; ++note) {
    if (const std::string* label = names.ButtonLabel(note)) characters += label->size();
  }
  for (int code = 0; code < 0x10000; code += 0x101) characters += names.FindAssignLabel(code).size();
  return characters == SIZE_MAX ? -1 : 0;
}
