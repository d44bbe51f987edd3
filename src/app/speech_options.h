// The two speech options, kept per user in the registry as REG_DWORD 0 or 1
// under SOFTWARE\Velbrook\Tallyvox\Options, and the dialog that sets them.
// Both off is the default, and what a missing value reads as: every LED and
// assignment-display message the DAW sends is spoken, repeats included, and
// the DAW's new text for a strip in use is not.
#pragma once

#include <windows.h>

#include "announce/speech_options.h"

constexpr const char* kSpeechOptionsKey = "SOFTWARE\\Velbrook\\Tallyvox\\Options";
constexpr const char* kSpeakChangesOnly = "SpeakChangesOnly";
constexpr const char* kSpeakValues = "SpeakValues";

// Reads both values; nothing is written.
SpeechOptions LoadSpeechOptions();
// Writes both values; a failure shows the system's reason in a box.
void StoreSpeechOptions(const SpeechOptions& options);

// "Speech options": two check boxes, OK and Cancel. OK stores the choice and
// puts it to use at once.
INT_PTR CALLBACK SpeechOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
