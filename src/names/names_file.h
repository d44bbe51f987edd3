// The per-user names file: where it lives, what is written to it, and how it
// is replaced without ever losing what the user had.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "names/custom_names.h"
#include "win/wide_text.h"

// "Tallyvox Lite\TVX.xml" in the user's roaming application-data folder, as
// the shell names it; empty when the shell gives no folder.
WideText UserNamesPath();

// Whether a file (or anything else) stands at path.
bool NamesFileExists(const WideText& path);

// What a label typed by the user is stored as: kNoLabel when it is empty or
// only blanks (no names file can carry a text of only white space: the
// loader reads it as no value), otherwise the text without the characters
// that XML cannot carry. Every table made of such labels comes back whole
// from the file NamesFileText writes.
std::string StorableLabel(const std::string& typed);

// The table as a names file in UTF-8, in the order the loader reads it: a
// ButtonLabel before the ButtonIDs that have it, an AssignID before its
// AssignLabels in the table's order. A label that no file can carry (of
// only white space) is left out, as for a key without one.
std::string NamesFileText(const CustomNameTable& table);

// The table as loading the file NamesFileText writes gives it back: each
// label as StorableLabel stores it (an empty label stays one), assignment
// labels that no file can carry left out.
std::unique_ptr<CustomNameTable> TableAsWritten(const CustomNameTable& table);

// Writes text to a temporary file beside path, flushes it and puts it in
// path's place, making path's folder first when it is missing. On failure
// the temporary file is removed and path is left as it was. 0, or the
// system's error code.
DWORD SaveNamesFile(const WideText& path, const std::string& text);

// Renames the file at path to path + ".broken" (".broken2", ".broken3", ...
// when that is taken), so nothing the user wrote is lost when a new file
// replaces it. 0 when it was kept or there is no file; else the system's
// error code.
DWORD KeepBrokenNamesFile(const WideText& path);
