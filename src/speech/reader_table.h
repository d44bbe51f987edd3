// The screen readers the program speaks through, one row each, in the order
// they are tried: JAWS wins over Window-Eyes, and both win over NVDA. The
// program, the host stand-in, the simulator, the Wine rig and the build
// (cmake/readers.cmake, which lists each driver's source and each library
// for the rig's scripts) all read these rows, so a row keeps to this form:
//
//   READER(DRIVER, "KIND", "NAME", ("CLASS", ...), "TITLE", ("FILE", ...))
//
// DRIVER     the driver: src/speech/DRIVER.cpp defines DRIVER::kDriver, the
//            reader's verbs (reader_driver.h)
// KIND       the reader as a scenario names it: `reader KIND`
// NAME       the route as the About box shows it
// CLASS      a window of any of these classes shows that the reader runs;
//            the stand-ins show the first, or the last for a reader's
//            current releases
// TITLE      the title that window must have; "" for any
// FILE       the names of its library, in the order they are tried; the
//            stand-ins put the first beside the program by default
#pragma once

#define TVX_READER_ROWS(READER)                                                                   \
  READER(jaws, "jaws", "JAWS", ("JFW", "JFWUI2"), "", ("jfwapi.dll"))                             \
  READER(window_eyes, "window-eyes", "Window-Eyes", ("GWMExternalControl"), "External Control", ()) \
  READER(nvda, "nvda", "NVDA", (), "", ("nvdaControllerClient32.dll", "nvdaControllerClient.dll"))

#include <cstddef>

// Enough for every row; a row with more stops the build here.
constexpr std::size_t kMaxReaderWindows = 2;
constexpr std::size_t kMaxReaderLibraries = 2;

struct ReaderRow {
  const char* kind;
  const char* name;
  // Null after the last.
  const char* windowClasses[kMaxReaderWindows];
  const char* windowTitle;
  // Null after the last.
  const char* libraries[kMaxReaderLibraries];
};

#define TVX_READER_LIST(...) {__VA_ARGS__}
#define TVX_READER_ROW(driver, kind, name, classes, title, libraries) \
  {kind, name, TVX_READER_LIST classes, title, TVX_READER_LIST libraries},
constexpr ReaderRow kReaderRows[] = {TVX_READER_ROWS(TVX_READER_ROW)};
#undef TVX_READER_ROW

constexpr std::size_t kReaderCount = sizeof kReaderRows / sizeof kReaderRows[0];

constexpr bool SameReaderKind(const char* a, const char* b) {
  return *a == *b && (*a == '\0' || SameReaderKind(a + 1, b + 1));
}

// Never defined: reached only for a kind no row has, which then stops the
// build.
const ReaderRow& NoReaderOfThatKind();

// The row of that kind, for a constant.
constexpr const ReaderRow& ReaderRowOf(const char* kind) {
  std::size_t row = 0;
  while (row < kReaderCount && !SameReaderKind(kReaderRows[row].kind, kind)) ++row;
  return row < kReaderCount ? kReaderRows[row] : NoReaderOfThatKind();
}
