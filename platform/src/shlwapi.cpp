// shlwapi: read-only streams over files. Windows paths are taken relative
// to the process's current directory, backslashes as separators.
#include <shlwapi.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "com_object.h"
#include "internal.h"
#include "standin.h"

namespace {

constexpr unsigned long kFileNotFound = 2;
constexpr unsigned long kPathNotFound = 3;
constexpr unsigned long kAccessDenied = 5;
constexpr DWORD kAccessBits = 0x3;

class FileStream final : public ComObject<IStream> {
 public:
  explicit FileStream(std::FILE* opened) : file(opened) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return HandOut(iid, object, {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream});
  }

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    if (buffer == nullptr && size != 0) return E_POINTER;
    const std::size_t got = size == 0 ? 0 : std::fread(buffer, 1, size, file);
    if (read != nullptr) *read = static_cast<ULONG>(got);
    if (got == 0 && std::ferror(file)) return E_FAIL;
    return got == size ? S_OK : S_FALSE;
  }

 private:
  ~FileStream() { std::fclose(file); }

  std::FILE* file;
};

HRESULT OpenFailure(int error) {
  switch (error) {
    case ENOENT: return HRESULT_FROM_WIN32(kFileNotFound);
    case ENOTDIR: return HRESULT_FROM_WIN32(kPathNotFound);
    case EACCES: return HRESULT_FROM_WIN32(kAccessDenied);
    default: return E_FAIL;
  }
}

HRESULT OpenStream(const std::string& path, DWORD mode, IStream** stream) {
  if ((mode & kAccessBits) != STGM_READ) return E_NOTIMPL;
  std::error_code ignored;
  // Windows will not open a folder as a file stream.
  if (std::filesystem::is_directory(path, ignored)) return HRESULT_FROM_WIN32(kAccessDenied);
  if (standin::detail::FileHeld(path) && std::filesystem::exists(path, ignored)) {
    return HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  }
  std::FILE* opened = std::fopen(path.c_str(), "rb");
  if (opened == nullptr) return OpenFailure(errno);
  *stream = new FileStream(opened);
  return S_OK;
}

}  // namespace

HRESULT SHCreateStreamOnFileA(LPCSTR file, DWORD mode, IStream** stream) {
  if (stream == nullptr) return E_INVALIDARG;
  *stream = nullptr;
  if (file == nullptr) return E_INVALIDARG;
  return OpenStream(standin::HostPath(file), mode, stream);
}

HRESULT SHCreateStreamOnFileW(LPCWSTR file, DWORD mode, IStream** stream) {
  if (stream == nullptr) return E_INVALIDARG;
  *stream = nullptr;
  if (file == nullptr) return E_INVALIDARG;
  return OpenStream(standin::detail::HostPath(file), mode, stream);
}
