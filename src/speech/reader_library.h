// A screen reader's own library, found at run time. The program is not
// linked against any of them: most users have only one, and a library
// missing at load time would stop the program before it could say a word.
//
// Each driver keeps one ReaderLibrary with its library's calls as typed
// members, looked up by their exact names in the driver's own file. A
// library is looked for on first use, on the thread that speaks, each file
// name in turn beside the program first and then wherever the system's
// loader looks, and is then kept (never unloaded) for the whole run.
#pragma once

#include <windows.h>

#include <atomic>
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

// Whether a library was found: the search runs once, and a thread that asks
// while another searches waits for its result (loading takes moments).
class LibrarySearch {
 public:
  // Listed for good, so that ForgetReaderLibraries reaches every library:
  // only for objects that last the whole run (at namespace scope).
  LibrarySearch();
  LibrarySearch(const LibrarySearch&) = delete;
  LibrarySearch& operator=(const LibrarySearch&) = delete;

  // Runs search (which tells whether it found the library) on first use;
  // later uses give its result.
  template <typename Search>
  bool Found(Search search) {
    int seen = state.load();
    if (seen == kNotLooked && state.compare_exchange_strong(seen, kLooking)) {
      seen = search() ? kFound : kAbsent;
      state.store(seen);
    }
    return WaitForResult(seen);
  }

 private:
  friend void ForgetReaderLibraries();
  enum State : int { kNotLooked, kLooking, kFound, kAbsent };
  bool WaitForResult(int seen) const;

  LibrarySearch* const next;
  std::atomic<int> state{kNotLooked};
};

// Exports is a struct of the library's calls as typed function pointers;
// find fills in every member by name with an ExportFinder.
template <typename Exports>
class ReaderLibrary {
 public:
  using Find = void (*)(ExportFinder& find, Exports& exports);

  // files: the names the library has, in the order they are tried.
  template <std::size_t FileCount>
  ReaderLibrary(const char* const (&names)[FileCount], Find finder)
      : files(names), fileCount(FileCount), findCalls(finder) {}

  // The calls, or null when no file of the library loads with every one of
  // them.
  const Exports* Calls() {
    return search.Found([this] { return Load(); }) ? &exports : nullptr;
  }

 private:
  bool Load() {
    for (std::size_t i = 0; i < fileCount; ++i) {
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

  LibrarySearch search;
  const char* const* files;
  std::size_t fileCount;
  Find findCalls;
  Exports exports{};
};

// Every library is looked for afresh at its next use, as at the start of a
// run (each test is a run of its own).
void ForgetReaderLibraries();
