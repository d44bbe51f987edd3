#include "speech/reader_library.h"

#include <string>

#include "win/program_folder.h"

namespace {

// Every library's search, for ForgetReaderLibraries. The drivers' libraries
// are made before the program starts, so nothing else runs while one is
// listed.
LibrarySearch* firstSearch = nullptr;

}  // namespace

HMODULE LoadReaderLibrary(const char* file) {
  const std::string folder = ProgramFolder();
  if (!folder.empty()) {
    if (HMODULE module = LoadLibraryA((folder + file).c_str())) return module;
  }
  return LoadLibraryA(file);
}

LibrarySearch::LibrarySearch() : next(firstSearch) { firstSearch = this; }

bool LibrarySearch::WaitForResult(int seen) const {
  while (seen == kLooking) {
    Sleep(1);
    seen = state.load();
  }
  return seen == kFound;
}

void ForgetReaderLibraries() {
  for (LibrarySearch* search = firstSearch; search != nullptr; search = search->next) {
    search->state.store(LibrarySearch::kNotLooked);
  }
}
