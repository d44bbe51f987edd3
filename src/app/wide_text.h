// Conversions between the program's narrow texts, in a Windows code page,
// and the UTF-16 texts of the system's interfaces.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

using WideText = std::basic_string<WCHAR>;

// The whole text, with precomposed characters.
WideText ToWide(const std::string& text, UINT codePage);

// Characters that the code page lacks become its default character.
std::string ToNarrow(const WCHAR* text, std::size_t length, UINT codePage);
