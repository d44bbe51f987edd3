#include "win/wide_text.h"

#include <climits>

namespace {

int ClampedLength(std::size_t length) {
  return length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
}

// Windows refuses WC_NO_BEST_FIT_CHARS (and MB_PRECOMPOSED) for UTF-8 with
// ERROR_INVALID_FLAGS; UTF-8 has every character, so it needs neither.
DWORD NarrowingFlags(UINT codePage) { return codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS; }

}  // namespace

WideText ToWide(const std::string& text) {
  WideText wide;
  const int length = ClampedLength(text.size());
  if (length == 0) return wide;
  const int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return wide;
  wide.resize(static_cast<std::size_t>(needed));
  const int written = MultiByteToWideChar(CP_ACP, 0, text.data(), length, &wide[0], needed);
  wide.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return wide;
}

std::string ToNarrow(const WCHAR* text, std::size_t length) {
  std::string narrow;
  const int count = ClampedLength(length);
  if (text == nullptr || count == 0) return narrow;
  const UINT codePage = GetACP();
  const DWORD flags = NarrowingFlags(codePage);
  const int needed = WideCharToMultiByte(codePage, flags, text, count, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return narrow;
  narrow.resize(static_cast<std::size_t>(needed));
  const int written = WideCharToMultiByte(codePage, flags, text, count, &narrow[0], needed, nullptr, nullptr);
  narrow.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return narrow;
}
