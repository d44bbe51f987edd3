// libFuzzer target: arbitrary bytes as the custom names file, read the way
// start-up reads it, by constructing the application object. Under the
// fuzz build's AddressSanitizer and checked standard library a write past
// the 127 button labels, a leak or a crash stops the run.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/surface_bridge.h"
#include "standin.h"

namespace {

std::string folder;

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/tvx-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  folder = pattern;
  std::atexit(RemoveFolder);
  std::filesystem::current_path(folder);
  // No trace sink: boxes and speech (through the Say.Tools server, as no
  // screen reader runs) go nowhere.
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream file("TVX.xml", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto bridge = std::make_unique<SurfaceBridge>();
  // Reads the whole table, so a dangling or corrupt entry shows here.
  std::size_t characters = 0;
  for (const std::string& label : bridge->Names().buttonLabels) characters += label.size();
  for (const AssignLabelNode* node = bridge->Names().assignLabels.get(); node != nullptr; node = node->next.get()) {
    characters += node->label.size();
  }
  // The program's speech thread and its events end with the object; the
  // stand-in then forgets them, so memory stays flat over a long run.
  bridge.reset();
  standin::Reset();
  return characters == SIZE_MAX ? -1 : 0;
}
