// The functions of the screen readers' own libraries, as each library
// exports them.
//
// jfwapi.dll comes with JAWS; NVDA's controller client is
// nvdaControllerClient32.dll in older packages and nvdaControllerClient.dll
// (in the x86 folder) in current ones. The program is not linked against
// either: most users have only one of them, and a library missing at load
// time would stop the program before it could say a word. The exports are
// looked up at run time (reader_library.h); these declarations only give
// their types, and the program never calls them by name. Both export these
// names undecorated with the stdcall convention.
#pragma once

#include <windows.h>

extern "C" {
// Speaks text through JAWS; interrupt cuts off what JAWS is saying first.
BOOL WINAPI JFWSayString(LPCSTR text, BOOL interrupt);
// Runs a JAWS script by name, for example "SayLine()".
BOOL WINAPI JFWRunScript(LPCSTR scriptName);

// 0 when NVDA is running; any other value when it is not.
DWORD WINAPI nvdaController_testIfRunning(void);
// Cuts off what NVDA is saying.
DWORD WINAPI nvdaController_cancelSpeech(void);
// Speaks a zero-terminated UTF-16 text.
DWORD WINAPI nvdaController_speakText(const WCHAR* text);
// Shows a zero-terminated UTF-16 text on the braille display.
DWORD WINAPI nvdaController_brailleMessage(const WCHAR* message);
}
