// What the speech thread can ask of one way of speaking: a screen reader,
// or the route taken when none runs. Each driver's file fills in one of
// these; a verb the reader lacks is null.
#pragma once

#include <string>

#include "speech/reader_table.h"

struct ReaderDriver {
  // What the user knows the route by, as the About box shows it.
  const char* name;
  // The reader runs and can be reached.
  bool (*isRunning)();
  // Speaks the text (ANSI code page); interrupt cuts off what the reader is
  // saying first.
  void (*say)(const std::string& text, bool interrupt);
  // Shows the text (ANSI code page) on the braille display: the whole of
  // what one event said, once its pieces are spoken.
  void (*braille)(const std::string& text);
  // Cuts off what the reader is saying.
  void (*cancel)();
  // Runs the reader's script of that name, for example "SayLine()".
  void (*runScript)(const std::string& name);
};

// The driver of each row of the table of readers, defined in its own file.
#define TVX_DECLARE_READER_DRIVER(driver, ...) \
  namespace driver {                            \
  extern const ReaderDriver kDriver;            \
  }
TVX_READER_ROWS(TVX_DECLARE_READER_DRIVER)
#undef TVX_DECLARE_READER_DRIVER
