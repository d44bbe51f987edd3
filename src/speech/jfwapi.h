// The calls of JAWS's library jfwapi.dll, as it exports them (jfwapi.def):
// undecorated, with the stdcall convention. The program never calls these
// names; jaws.cpp looks them up at run time and takes their types from
// here.
#pragma once

#include <windows.h>

extern "C" {
// Speaks text through JAWS; interrupt cuts off what JAWS is saying first.
BOOL WINAPI JFWSayString(LPCSTR text, BOOL interrupt);
// Runs a JAWS script by name, for example "SayLine()".
BOOL WINAPI JFWRunScript(LPCSTR scriptName);
}
