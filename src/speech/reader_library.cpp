#include "speech/reader_library.h"

#include <string>

#include "win/program_folder.h"

HMODULE LoadReaderLibrary(const char* file) {
  const std::string folder = ProgramFolder();
  if (!folder.empty()) {
    if (HMODULE module = LoadLibraryA((folder + file).c_str())) return module;
  }
  return LoadLibraryA(file);
}
