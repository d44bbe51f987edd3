// A screen reader's own library, found at run time. The program is not
// linked against any of them: most users have only one, and a library
// missing at load time would stop the program before it could say a word.
//
// Each driver keeps one ReaderLibrary with its library's calls as typed
// members, looked up by their exact names in the driver's own file. Only
// the speech thread speaks, so the driver keeps it thread_local: a library
// is looked for on the speech thread's first use, each file name in turn
// beside the program first and then wherever the system's loader looks,
// and is then kept (never unloaded) for as long as that thread runs. The
// speech thread of a later SpeechOutput looks afresh.
#pragma once

#include <windows.h>

#include <cstddef>

// Loads the file from the program's own folder, or else wherever the
// system's loader looks; null when neither has it.
HMODULE LoadReaderLibrary(const char* file);

// Sets each typed member from the export of exactly that name, and tells
// whether every one was found.
class ExportFinder {
 public:
  explicit ExportFinder(HMODULE library) : module(library) {}

  template <typename Function>
  void operator()(const char* name, Function& function) {
    // Through the generic function pointer type, which converts to any
    // other without a warning about incompatible function types.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    complete = complete && function != nullptr;
  }
  bool Complete() const { return complete; }

 private:
  HMODULE module;
  bool complete = true;
};

// Exports is a struct of the library's calls as typed function pointers;
// find fills in every member by name with an ExportFinder.
template <typename Exports>
class ReaderLibrary {
 public:
  using Find = void (*)(ExportFinder& find, Exports& exports);

  // files: the names the library has, in the order they are tried, as its
  // reader's row lists them (a null name ends the list early). Constant, so
  // that a thread_local library needs no start-up of its own.
  template <std::size_t FileCount>
  constexpr ReaderLibrary(const char* const (&names)[FileCount], Find finder)
      : files(names), fileCount(FileCount), findCalls(finder) {}

  // The calls, or null when no file of the library loads with every one of
  // them. The search runs once.
  const Exports* Calls() {
    if (!searched) {
      found = Load();
      searched = true;
    }
    return found ? &exports : nullptr;
  }

 private:
  bool Load() {
    for (std::size_t i = 0; i < fileCount && files[i] != nullptr; ++i) {
      HMODULE module = LoadReaderLibrary(files[i]);
      if (module == nullptr) continue;
      ExportFinder finder(module);
      findCalls(finder, exports);
      if (finder.Complete()) return true;
      // Another program's library of the same name, or an old version: let
      // go, and the next name is tried.
      exports = Exports{};
      FreeLibrary(module);
    }
    return false;
  }

  const char* const* files;
  std::size_t fileCount;
  Find findCalls;
  Exports exports{};
  bool searched = false;
  bool found = false;
};
