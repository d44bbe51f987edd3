// Host stand-in for the shell's known folders (shlobj.h).
#ifndef TALLYVOX_STANDIN_SHLOBJ_H
#define TALLYVOX_STANDIN_SHLOBJ_H

#include <windows.h>

#define CSIDL_APPDATA 0x001a
#define SHGFP_TYPE_CURRENT 0

// The folder's path (MAX_PATH characters at most, with its zero) in path;
// only CSIDL_APPDATA is known here (E_FAIL, as for a user without a
// profile, when the stand-in is told it has none).
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);

#endif
