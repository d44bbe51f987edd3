// The calls of NVDA's controller client library, as it exports them
// (nvda_controller.def): undecorated, with the stdcall convention, and 0
// meaning success. The program never calls these names; nvda.cpp looks them
// up at run time and takes their types from here.
#pragma once

#include <windows.h>

extern "C" {
// 0 when NVDA is running; any other value when it is not.
DWORD WINAPI nvdaController_testIfRunning(void);
// Cuts off what NVDA is saying.
DWORD WINAPI nvdaController_cancelSpeech(void);
// Speaks a zero-terminated UTF-16 text.
DWORD WINAPI nvdaController_speakText(const WCHAR* text);
// Shows a zero-terminated UTF-16 text on the braille display.
DWORD WINAPI nvdaController_brailleMessage(const WCHAR* message);
}
