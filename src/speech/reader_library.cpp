#include "speech/reader_library.h"

#include <string>

namespace {

// Every library's search, for ForgetReaderLibraries. The drivers' libraries
// are made before the program starts, so nothing else runs while one is
// listed.
LibrarySearch* firstSearch = nullptr;

// The program's folder with its trailing backslash; empty when the
// program's path does not fit (then only the loader's search is used).
std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string();
  const std::string full(path, length);
  const std::size_t slash = full.find_last_of('\\');
  return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
}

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
