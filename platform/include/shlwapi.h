// Host stand-in for the shell's file streams (shlwapi).
#ifndef TALLYVOX_STANDIN_SHLWAPI_H
#define TALLYVOX_STANDIN_SHLWAPI_H

#include <windows.h>
#include <objbase.h>

// A stream over a file; a missing file fails with 0x80070002 as on Windows.
// Only STGM_READ is supported here.
HRESULT SHCreateStreamOnFileA(LPCSTR file, DWORD mode, IStream** stream);
HRESULT SHCreateStreamOnFileW(LPCWSTR file, DWORD mode, IStream** stream);

#endif
