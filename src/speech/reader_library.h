// Finding a screen reader's library at run time: beside the program first,
// then wherever the system's loader looks.
#pragma once

#include <windows.h>

enum class ReaderLibrary { Jaws, Nvda };

// The exports of the reader's library in the order of its table in
// reader_library.cpp, or null when no file of it could be loaded with every
// one of them. Looked for on first use, on the thread that speaks, and then
// kept (never unloaded) for the whole run.
const FARPROC* ReaderExports(ReaderLibrary library);

// An export as the function type the library gives it (reader_libraries.h).
template <typename Function>
Function ExportAs(FARPROC address) {
  // Through the generic function pointer type, which converts to any other
  // without a warning about incompatible function types.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// The next use looks for the libraries afresh, as at the start of a run.
void ForgetReaderLibraries();
