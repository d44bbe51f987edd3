// Where the program's own file lies, for what ships beside it (the help
// file, the screen readers' libraries).
#pragma once

#include <string>

// The folder of the program's file, ending in a backslash; empty when the
// system gives no folder or the path does not fit, and then whatever uses it
// falls back to the current directory or the loader's search.
std::string ProgramFolder();
