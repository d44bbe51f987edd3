// kernel32: the program's file name, error texts and time. Threads and
// waits are in threads.cpp, code pages in codepages.cpp.
#include <windows.h>

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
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

struct SystemMessage {
  DWORD code;
  const char* text;
};
constexpr SystemMessage kSystemMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_FILE_EXISTS, "The file exists.\r\n"},
    {ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_FLAGS, "Invalid flags.\r\n"},
    {ERROR_NO_UNICODE_TRANSLATION, "No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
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

// As Windows does it, by interrupting every processor that runs a thread of
// the process; registered at the first call.
void FlushProcessWriteBuffers() {
  static const bool registered =
      syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  if (!registered || syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0) {
    // Slower, and needs no registration.
    syscall(__NR_membarrier, MEMBARRIER_CMD_GLOBAL, 0, 0);
  }
}

namespace {
// Milliseconds that tests have let pass at once (AdvanceTickCount).
std::atomic<DWORD> tickCountAdvance{0};
}  // namespace

namespace standin {
void AdvanceTickCount(DWORD milliseconds) { tickCountAdvance.fetch_add(milliseconds, std::memory_order_relaxed); }
}  // namespace standin

DWORD GetTickCount() {
  using namespace std::chrono;
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) +
         tickCountAdvance.load(std::memory_order_relaxed);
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
