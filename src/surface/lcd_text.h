// The characters of LCD text. A DAW writes the LCD in bytes; most send the
// system's ANSI code page, some the first bytes of a UTF-8 name, cut where
// the column ends. Text that is plainly UTF-8 is read as UTF-8; anything
// else as the code page, as always.
#pragma once

#include <cstddef>
#include <string>

#include "win/wide_text.h"

// How many leading bytes of an LCD text to read as UTF-8: all of them but a
// sequence cut off at the end, when they are valid UTF-8 and hold at least
// one sequence of more than one byte; otherwise 0, and the text is read by
// the code page.
std::size_t Utf8Length(const std::string& bytes);

// The first length bytes, valid UTF-8 (Utf8Length's), as UTF-16.
WideText DecodeUtf8(const std::string& bytes, std::size_t length);

// An LCD text as the program's narrow text (the ANSI code page) to speak:
// UTF-8 decoded where Utf8Length says so, else the bytes as they stand.
std::string SpokenLcdText(const std::string& bytes);
