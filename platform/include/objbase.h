// Host stand-in for COM apartment initialisation (ole32).
#ifndef TALLYVOX_STANDIN_OBJBASE_H
#define TALLYVOX_STANDIN_OBJBASE_H

#include <windows.h>

// Single-threaded apartment; S_OK the first time on a thread, S_FALSE after.
HRESULT CoInitialize(LPVOID reserved);

#endif
