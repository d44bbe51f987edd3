// kernel32 and shell32: files and folders, and the user's roaming
// application-data folder. Windows paths are kept in the host's file system:
// a path under the application-data folder (standin::kAppDataFolder) lies
// in the host folder SetAppDataHostFolder chose ("AppData/Roaming" under the
// current directory unless set), every other path is taken relative to the
// current directory with backslashes as separators.
//
// Never kinder than Windows: a folder made read-only refuses every file
// created, replaced, renamed or deleted in it with ERROR_ACCESS_DENIED, as
// Windows does for a folder the user may not write (root on the host would
// be let through by the file system).
#include <windows.h>
#include <shlobj.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "internal.h"
#include "standin.h"

struct StandInFile {
  std::FILE* file = nullptr;
};

namespace {

namespace fs = std::filesystem;

const std::string kDefaultAppDataHost = "AppData/Roaming";

std::mutex filesMutex;
std::string appDataHost = kDefaultAppDataHost;
bool appDataUnavailable = false;
std::set<std::string> readOnlyFolders;  // host paths, normalised
std::set<std::string> heldFiles;        // the same
std::set<StandInFile*> openFiles;
struct FileFailure {
  int count = 0;
  DWORD code = 0;
};
std::map<std::string, FileFailure> fileFailures;

char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithFolder(const std::string& path, const std::string& folder) {
  if (path.size() < folder.size()) return false;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (ToLowerAscii(path[i]) != ToLowerAscii(folder[i])) return false;
  }
  return path.size() == folder.size() || path[folder.size()] == '\\';
}

std::string Utf8(const WCHAR* text) {
  std::string out;
  if (text == nullptr) return out;
  for (std::size_t i = 0; text[i] != 0; ++i) {
    std::uint32_t c = static_cast<std::uint16_t>(text[i]);
    if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(text[i + 1]) - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Slashed(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string HostPathLocked(const std::string& windowsPath) {
  const std::string folder = standin::kAppDataFolder;
  if (StartsWithFolder(windowsPath, folder)) return appDataHost + Slashed(windowsPath.substr(folder.size()));
  return Slashed(windowsPath);
}

// The host path without "." and ".." steps and without a trailing slash, so
// that two spellings of one folder compare equal.
std::string Normalised(const std::string& hostPath) {
  std::error_code ignored;
  fs::path absolute = fs::absolute(fs::path(hostPath), ignored).lexically_normal();
  std::string text = absolute.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Whether creating, replacing, renaming or deleting the host path is refused:
// it lies in (or is) a read-only folder.
bool Refused(const std::string& hostPath) {
  const std::string path = Normalised(hostPath);
  std::lock_guard<std::mutex> lock(filesMutex);
  for (const std::string& folder : readOnlyFolders) {
    if (path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                           path[folder.size()] == '/')) {
      return true;
    }
  }
  return false;
}

bool Held(const std::string& hostPath) {
  const std::string path = Normalised(hostPath);
  std::lock_guard<std::mutex> lock(filesMutex);
  return heldFiles.count(path) != 0;
}

// The next planned failure of function, if any: its code (else 0).
DWORD PlannedFailure(const char* function) {
  std::lock_guard<std::mutex> lock(filesMutex);
  auto found = fileFailures.find(function);
  if (found == fileFailures.end() || found->second.count == 0) return 0;
  --found->second.count;
  return found->second.code;
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

DWORD ErrorOf(const std::error_code& error) {
  switch (error.value()) {
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC: return ERROR_DISK_FULL;
    default: return ERROR_ACCESS_DENIED;
  }
}

bool ParentExists(const std::string& hostPath) {
  std::error_code ignored;
  const fs::path parent = fs::path(hostPath).parent_path();
  return parent.empty() || fs::is_directory(parent, ignored);
}

StandInFile* LiveFile(HANDLE handle) {
  auto* file = static_cast<StandInFile*>(handle);
  std::lock_guard<std::mutex> lock(filesMutex);
  return openFiles.count(file) != 0 ? file : nullptr;
}

}  // namespace

namespace standin {

void SetAppDataHostFolder(const std::string& hostFolder) {
  std::lock_guard<std::mutex> lock(filesMutex);
  appDataHost = hostFolder;
  while (appDataHost.size() > 1 && appDataHost.back() == '/') appDataHost.pop_back();
}

void SetAppDataUnavailable(bool unavailable) {
  std::lock_guard<std::mutex> lock(filesMutex);
  appDataUnavailable = unavailable;
}

std::string HostPath(const std::string& windowsPath) {
  std::lock_guard<std::mutex> lock(filesMutex);
  return HostPathLocked(windowsPath);
}

// One path of a set, put in or taken out, under the files' lock.
void MarkPath(std::set<std::string>& paths, const std::string& windowsPath, bool marked) {
  const std::string path = Normalised(HostPath(windowsPath));
  std::lock_guard<std::mutex> lock(filesMutex);
  if (marked) {
    paths.insert(path);
  } else {
    paths.erase(path);
  }
}

void SetFolderReadOnly(const std::string& windowsFolder, bool readOnly) {
  MarkPath(readOnlyFolders, windowsFolder, readOnly);
}

void SetFileHeld(const std::string& windowsPath, bool held) { MarkPath(heldFiles, windowsPath, held); }

void FailFileCalls(const std::string& function, int count, DWORD code) {
  std::lock_guard<std::mutex> lock(filesMutex);
  fileFailures[function] = FileFailure{count, code};
}

std::string TracedPaths(std::string text) {
  const std::string folder = kAppDataFolder;
  const std::string shown = "%APPDATA%";
  for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at + shown.size())) {
    text.replace(at, folder.size(), shown);
  }
  return text;
}

namespace detail {

std::string HostPath(const WCHAR* windowsPath) { return standin::HostPath(Utf8(windowsPath)); }

bool FileHeld(const std::string& hostPath) { return Held(hostPath); }

bool CloseFile(HANDLE handle) {
  StandInFile* file = nullptr;
  {
    std::lock_guard<std::mutex> lock(filesMutex);
    file = static_cast<StandInFile*>(handle);
    if (openFiles.erase(file) == 0) return false;
  }
  std::fclose(file->file);
  delete file;
  return true;
}

void ResetFiles() {
  std::set<StandInFile*> left;
  {
    std::lock_guard<std::mutex> lock(filesMutex);
    left.swap(openFiles);
    appDataHost = kDefaultAppDataHost;
    appDataUnavailable = false;
    readOnlyFolders.clear();
    heldFiles.clear();
    fileFailures.clear();
  }
  for (StandInFile* file : left) {
    std::fclose(file->file);
    delete file;
  }
}

}  // namespace detail
}  // namespace standin

HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path) {
  (void)owner;
  (void)token;
  (void)flags;
  if (path == nullptr) return E_INVALIDARG;
  path[0] = 0;
  {
    std::lock_guard<std::mutex> lock(filesMutex);
    if (appDataUnavailable) return E_FAIL;
  }
  if (folder != CSIDL_APPDATA) return E_INVALIDARG;
  // A user's profile has the folder; so does the stand-in's, from the
  // moment the program asks for it.
  std::error_code ignored;
  fs::create_directories(standin::HostPath(standin::kAppDataFolder), ignored);
  const char* text = standin::kAppDataFolder;
  std::size_t i = 0;
  for (; text[i] != '\0'; ++i) path[i] = static_cast<WCHAR>(text[i]);
  path[i] = 0;
  return S_OK;
}

DWORD GetFileAttributesW(LPCWSTR path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string host = standin::detail::HostPath(path);
  std::error_code error;
  const fs::file_status status = fs::status(host, error);
  if (error || !fs::exists(status)) {
    SetLastError(ParentExists(host) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  return fs::is_directory(status) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  (void)security;
  if (path == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (const DWORD planned = PlannedFailure("CreateDirectoryW")) return Fail(planned);
  const std::string host = standin::detail::HostPath(path);
  std::error_code error;
  if (fs::exists(host, error)) return Fail(ERROR_ALREADY_EXISTS);
  if (!ParentExists(host)) return Fail(ERROR_PATH_NOT_FOUND);
  if (Refused(host)) return Fail(ERROR_ACCESS_DENIED);
  if (!fs::create_directory(host, error)) return Fail(error ? ErrorOf(error) : ERROR_ALREADY_EXISTS);
  return TRUE;
}

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE templateFile) {
  (void)share;
  (void)security;
  (void)flags;
  (void)templateFile;
  if (path == nullptr || access != GENERIC_WRITE || (disposition != CREATE_NEW && disposition != CREATE_ALWAYS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (const DWORD planned = PlannedFailure("CreateFileW")) {
    SetLastError(planned);
    return INVALID_HANDLE_VALUE;
  }
  const std::string host = standin::detail::HostPath(path);
  std::error_code error;
  const bool exists = fs::exists(host, error);
  DWORD refusal = 0;
  if (!ParentExists(host)) {
    refusal = ERROR_PATH_NOT_FOUND;
  } else if (fs::is_directory(host, error)) {
    refusal = ERROR_ACCESS_DENIED;
  } else if (exists && disposition == CREATE_NEW) {
    refusal = ERROR_FILE_EXISTS;
  } else if (Held(host)) {
    refusal = ERROR_SHARING_VIOLATION;
  } else if (Refused(host)) {
    refusal = ERROR_ACCESS_DENIED;
  }
  if (refusal != 0) {
    SetLastError(refusal);
    return INVALID_HANDLE_VALUE;
  }
  std::FILE* opened = std::fopen(host.c_str(), "wb");
  if (opened == nullptr) {
    SetLastError(ErrorOf(std::error_code(errno, std::generic_category())));
    return INVALID_HANDLE_VALUE;
  }
  auto* file = new StandInFile{opened};
  std::lock_guard<std::mutex> lock(filesMutex);
  openFiles.insert(file);
  // Windows says so even on success.
  SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return file;
}

BOOL WriteFile(HANDLE handle, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written != nullptr) *written = 0;
  StandInFile* file = LiveFile(handle);
  if (file == nullptr || overlapped != nullptr || (data == nullptr && size != 0)) return Fail(ERROR_INVALID_HANDLE);
  if (const DWORD planned = PlannedFailure("WriteFile")) return Fail(planned);
  const std::size_t put = size == 0 ? 0 : std::fwrite(data, 1, size, file->file);
  if (written != nullptr) *written = static_cast<DWORD>(put);
  if (put != size) return Fail(ERROR_DISK_FULL);
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
  StandInFile* file = LiveFile(handle);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (const DWORD planned = PlannedFailure("FlushFileBuffers")) return Fail(planned);
  if (std::fflush(file->file) != 0) return Fail(ERROR_DISK_FULL);
  return TRUE;
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (from == nullptr || to == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (const DWORD planned = PlannedFailure("MoveFileExW")) return Fail(planned);
  const std::string source = standin::detail::HostPath(from);
  const std::string target = standin::detail::HostPath(to);
  std::error_code error;
  if (!fs::exists(source, error)) return Fail(ParentExists(source) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
  if (!ParentExists(target)) return Fail(ERROR_PATH_NOT_FOUND);
  const bool targetExists = fs::exists(target, error);
  if (targetExists && (flags & MOVEFILE_REPLACE_EXISTING) == 0) return Fail(ERROR_ALREADY_EXISTS);
  if (targetExists && fs::is_directory(target, error)) return Fail(ERROR_ACCESS_DENIED);
  if (Refused(source) || Refused(target)) return Fail(ERROR_ACCESS_DENIED);
  if (Held(source) || (targetExists && Held(target))) return Fail(ERROR_SHARING_VIOLATION);
  fs::rename(source, target, error);
  return error ? Fail(ErrorOf(error)) : TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
  if (path == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (const DWORD planned = PlannedFailure("DeleteFileW")) return Fail(planned);
  const std::string host = standin::detail::HostPath(path);
  std::error_code error;
  if (!fs::exists(host, error)) return Fail(ParentExists(host) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
  if (fs::is_directory(host, error)) return Fail(ERROR_ACCESS_DENIED);
  if (Refused(host)) return Fail(ERROR_ACCESS_DENIED);
  if (Held(host)) return Fail(ERROR_SHARING_VIOLATION);
  return fs::remove(host, error) ? TRUE : Fail(ErrorOf(error));
}
