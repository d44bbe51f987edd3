// Conversions between the program's narrow texts and the UTF-16 texts of the
// system's interfaces. Narrow texts are in the system's ANSI code page, both
// ways, so a text read from the names file and narrowed comes back as the
// same characters when it is widened for a screen reader.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

using WideText = std::basic_string<WCHAR>;

// The whole text.
WideText ToWide(const std::string& text);

// A character that the code page lacks becomes "?" (no look-alike letter).
std::string ToNarrow(const WCHAR* text, std::size_t length);
