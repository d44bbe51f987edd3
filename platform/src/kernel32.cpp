// kernel32: the program's file name, error texts, time, and the ANSI code
// page, which is Windows-1252 here as on a western Windows.
#include <windows.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "internal.h"
#include "standin.h"

struct StandInModule {};

namespace {

StandInModule programModule;
const std::string kDefaultModuleFileName = "C:\\TallyvoxLite\\TallyvoxLite.exe";
std::mutex kernelMutex;
std::string moduleFileName = kDefaultModuleFileName;
thread_local DWORD lastError = 0;

// Windows-1252 bytes 80 to 9F; the five bytes the code page leaves undefined
// map to the control character of the same value, as Windows does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t AnsiToWide(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return kCp1252High[c - 0x80];
  return c;
}

// The code page byte of a UTF-16 code unit, or -1 when the code page lacks it.
int WideToAnsi(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == c) return 0x80 + i;
  }
  return -1;
}

bool IsAnsi(UINT codePage) { return codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == 1252; }

struct SystemMessage {
  DWORD code;
  const char* text;
};
constexpr SystemMessage kSystemMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_MORE_DATA, "More data is available.\r\n"},
};

}  // namespace

namespace standin {
void AppendSystemMessages(std::vector<std::string>& texts) {
  for (const SystemMessage& message : kSystemMessages) texts.push_back(message.text);
}

void SetModuleFileName(const std::string& path) {
  std::lock_guard<std::mutex> lock(kernelMutex);
  moduleFileName = path;
}
namespace detail {
const std::string& ModuleFileName() { return moduleFileName; }
void ResetKernel32() {
  std::lock_guard<std::mutex> lock(kernelMutex);
  moduleFileName = kDefaultModuleFileName;
}
}  // namespace detail
}  // namespace standin

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  (void)module;
  std::lock_guard<std::mutex> lock(kernelMutex);
  if (size == 0) return 0;
  const DWORD length = static_cast<DWORD>(moduleFileName.size());
  const DWORD copied = length < size ? length : size - 1;
  std::memcpy(fileName, moduleFileName.data(), copied);
  fileName[copied] = '\0';
  return copied;
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (name == nullptr) return &programModule;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetTickCount() {
  using namespace std::chrono;
  return static_cast<DWORD>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, void* arguments) {
  (void)source;
  (void)languageId;
  (void)arguments;
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr || size == 0) return 0;
  for (const SystemMessage& message : kSystemMessages) {
    if (message.code != messageId) continue;
    const DWORD length = static_cast<DWORD>(std::strlen(message.text));
    if (length >= size) return 0;
    std::memcpy(buffer, message.text, length + 1);
    return length;
  }
  return 0;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int textLength, LPWSTR wide,
                        int wideLength) {
  (void)flags;
  if (!IsAnsi(codePage) || text == nullptr) return 0;
  const std::size_t count =
      textLength < 0 ? std::strlen(text) + 1 : static_cast<std::size_t>(textLength);
  if (wideLength == 0) return static_cast<int>(count);
  if (wide == nullptr || static_cast<std::size_t>(wideLength) < count) return 0;
  for (std::size_t i = 0; i < count; ++i) wide[i] = AnsiToWide(static_cast<unsigned char>(text[i]));
  return static_cast<int>(count);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR text,
                        int textLength, LPCSTR defaultChar, BOOL* usedDefault) {
  (void)flags;
  if (!IsAnsi(codePage) || wide == nullptr) return 0;
  std::size_t count = 0;
  if (wideLength < 0) {
    while (wide[count] != 0) ++count;
    ++count;
  } else {
    count = static_cast<std::size_t>(wideLength);
  }
  const char fallback = defaultChar != nullptr ? defaultChar[0] : '?';
  std::string converted;
  bool defaulted = false;
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t c = wide[i];
    // A surrogate pair is one character the code page lacks.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) ++i;
    const int byte = WideToAnsi(c);
    if (byte < 0) defaulted = true;
    converted += byte < 0 ? fallback : static_cast<char>(byte);
  }
  if (usedDefault != nullptr) *usedDefault = defaulted ? TRUE : FALSE;
  if (textLength == 0) return static_cast<int>(converted.size());
  if (text == nullptr || static_cast<std::size_t>(textLength) < converted.size()) return 0;
  std::memcpy(text, converted.data(), converted.size());
  return static_cast<int>(converted.size());
}
