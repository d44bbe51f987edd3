// The screen readers' own libraries, linked when the program loads.
//
// jfwapi.dll comes with JAWS; nvdaControllerClient32.dll with NVDA. Both
// export these names undecorated with the stdcall convention; the import
// libraries are made at build time from jfwapi.def and nvda_controller.def.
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
