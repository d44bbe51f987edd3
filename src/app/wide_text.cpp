#include "app/wide_text.h"

#include <climits>

namespace {

int ClampedLength(std::size_t length) {
  return length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
}

}  // namespace

WideText ToWide(const std::string& text, UINT codePage) {
  WideText wide;
  const int length = ClampedLength(text.size());
  if (length == 0) return wide;
  const int needed = MultiByteToWideChar(codePage, MB_PRECOMPOSED, text.data(), length, nullptr, 0);
  if (needed <= 0) return wide;
  wide.resize(static_cast<std::size_t>(needed));
  const int written = MultiByteToWideChar(codePage, MB_PRECOMPOSED, text.data(), length, &wide[0], needed);
  wide.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return wide;
}

std::string ToNarrow(const WCHAR* text, std::size_t length, UINT codePage) {
  std::string narrow;
  const int count = ClampedLength(length);
  if (text == nullptr || count == 0) return narrow;
  // No best-fit: a character the code page lacks becomes "?", as the user
  // was told, not a look-alike letter.
  const int needed = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text, count, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return narrow;
  narrow.resize(static_cast<std::size_t>(needed));
  const int written =
      WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text, count, &narrow[0], needed, nullptr, nullptr);
  narrow.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return narrow;
}
