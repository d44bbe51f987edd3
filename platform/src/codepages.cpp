// kernel32: ANSI code pages and the conversions between them and UTF-16.
//
// The system's ANSI code page (CP_ACP, GetACP) is Windows-1252 unless the
// simulator sets another; the thread's (CP_THREAD_ACP) follows it unless set
// on its own, as when a user's formats differ from the system locale. Known
// pages: 1252, 1251 and 65001 (UTF-8, the "Use Unicode UTF-8" setting). As
// on Windows, UTF-8 refuses every flag but the invalid-character one, and a
// character a single-byte page lacks becomes the default character.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>

#include "internal.h"
#include "standin.h"

namespace {

constexpr UINT kWestern = 1252;
constexpr UINT kCyrillic = 1251;
constexpr char16_t kReplacement = 0xFFFD;

// Bytes 80 to FF of the single-byte pages. Windows maps the bytes a page
// leaves undefined to the control character of the same value.
constexpr char16_t kCp1252High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3,
    0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF};
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

struct SingleBytePage {
  UINT id;
  const char16_t* high;
};
constexpr SingleBytePage kSingleBytePages[] = {{kWestern, kCp1252High}, {kCyrillic, kCp1251High}};

constexpr DWORD kSingleByteToWideFlags = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
constexpr DWORD kSingleByteFromWideFlags =
    WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;

std::atomic<UINT> systemCodePage{kWestern};
std::atomic<UINT> threadCodePage{0};  // 0: the system's

const char16_t* HighHalf(UINT page) {
  for (const SingleBytePage& known : kSingleBytePages) {
    if (known.id == page) return known.high;
  }
  return nullptr;
}

// The code page a conversion uses; 0 when it is not known here.
UINT Resolve(UINT codePage) {
  if (codePage == CP_ACP) return systemCodePage.load();
  if (codePage == CP_THREAD_ACP) {
    const UINT page = threadCodePage.load();
    return page != 0 ? page : systemCodePage.load();
  }
  if (codePage == CP_UTF8 || HighHalf(codePage) != nullptr) return codePage;
  return 0;
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// The length of a counted or null-terminated (-1, terminator included) text.
template <class Char>
std::size_t Length(const Char* text, int length) {
  if (length >= 0) return static_cast<std::size_t>(length);
  std::size_t count = 0;
  while (text[count] != 0) ++count;
  return count + 1;
}

// Copies the result out, or gives the size needed when size is 0.
template <class Char, class Text>
int Deliver(const Text& converted, Char* out, int size) {
  if (size == 0) return static_cast<int>(converted.size());
  if (static_cast<std::size_t>(size) < converted.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(out, converted.data(), converted.size() * sizeof(Char));
  return static_cast<int>(converted.size());
}

bool Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// One UTF-8 sequence at text[i]; the code point, or -1 for an invalid
// sequence (then one byte is consumed).
long DecodeUtf8(const unsigned char* text, std::size_t count, std::size_t& i) {
  const unsigned char lead = text[i];
  int extra = 0;
  long point = 0;
  long minimum = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, point = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, point = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, point = lead & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return -1;
  }
  if (i + static_cast<std::size_t>(extra) >= count) {  // cut short
    ++i;
    return -1;
  }
  for (int k = 1; k <= extra; ++k) {
    if (!Continuation(text[i + k])) {
      ++i;
      return -1;
    }
    point = (point << 6) | (text[i + k] & 0x3F);
  }
  if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    ++i;
    return -1;
  }
  i += static_cast<std::size_t>(extra) + 1;
  return point;
}

void AppendUtf16(std::u16string& out, long point) {
  if (point < 0x10000) {
    out += static_cast<char16_t>(point);
    return;
  }
  point -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (point >> 10));
  out += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
}

void AppendUtf8(std::string& out, long point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

bool HighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool LowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One UTF-16 character at wide[i]: its code point, or -1 for a lone
// surrogate.
long DecodeUtf16(const char16_t* wide, std::size_t count, std::size_t& i) {
  const char16_t c = wide[i++];
  if (HighSurrogate(c) && i < count && LowSurrogate(wide[i])) {
    return 0x10000 + ((static_cast<long>(c) - 0xD800) << 10) + (wide[i++] - 0xDC00);
  }
  if (HighSurrogate(c) || LowSurrogate(c)) return -1;
  return c;
}

// The byte of the page for a character, or -1 when the page lacks it.
int SingleByte(const char16_t* high, long point) {
  if (point < 0x80) return static_cast<int>(point);
  for (int i = 0; i < 128; ++i) {
    if (high[i] == point) return 0x80 + i;
  }
  return -1;
}

}  // namespace

namespace standin {

void SetCodePage(UINT page) { systemCodePage.store(page); }
void SetThreadCodePage(UINT page) { threadCodePage.store(page); }
bool KnownCodePage(UINT page) { return page == CP_UTF8 || HighHalf(page) != nullptr; }

namespace detail {
void ResetCodePages() {
  systemCodePage.store(kWestern);
  threadCodePage.store(0);
}
}  // namespace detail
}  // namespace standin

UINT GetACP() { return systemCodePage.load(); }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int textLength, LPWSTR wide, int wideLength) {
  const UINT page = Resolve(codePage);
  if (page == 0 || text == nullptr || textLength == 0 || wideLength < 0 || (wide == nullptr && wideLength != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  if (page == CP_UTF8 ? (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0
                      : (flags & ~kSingleByteToWideFlags) != 0 ||
                            (flags & (MB_PRECOMPOSED | MB_COMPOSITE)) == (MB_PRECOMPOSED | MB_COMPOSITE)) {
    return Fail(ERROR_INVALID_FLAGS);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const std::size_t count = Length(text, textLength);
  std::u16string converted;
  if (page == CP_UTF8) {
    for (std::size_t i = 0; i < count;) {
      const long point = DecodeUtf8(bytes, count, i);
      if (point < 0 && strict) return Fail(ERROR_NO_UNICODE_TRANSLATION);
      AppendUtf16(converted, point < 0 ? kReplacement : point);
    }
  } else {
    const char16_t* high = HighHalf(page);
    for (std::size_t i = 0; i < count; ++i) converted += bytes[i] < 0x80 ? bytes[i] : high[bytes[i] - 0x80];
  }
  return Deliver(converted, wide, wideLength);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR text, int textLength,
                        LPCSTR defaultChar, BOOL* usedDefault) {
  const UINT page = Resolve(codePage);
  if (page == 0 || wide == nullptr || wideLength == 0 || textLength < 0 || (text == nullptr && textLength != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const std::size_t count = Length(wide, wideLength);
  std::string converted;
  if (page == CP_UTF8) {
    if ((flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) return Fail(ERROR_INVALID_FLAGS);
    // UTF-8 has no default character: both must be null.
    if (defaultChar != nullptr || usedDefault != nullptr) return Fail(ERROR_INVALID_PARAMETER);
    for (std::size_t i = 0; i < count;) {
      const long point = DecodeUtf16(wide, count, i);
      if (point < 0 && (flags & WC_ERR_INVALID_CHARS) != 0) return Fail(ERROR_NO_UNICODE_TRANSLATION);
      AppendUtf8(converted, point < 0 ? kReplacement : point);
    }
    return Deliver(converted, text, textLength);
  }
  if ((flags & ~kSingleByteFromWideFlags) != 0) return Fail(ERROR_INVALID_FLAGS);
  const char16_t* high = HighHalf(page);
  const char fallback = defaultChar != nullptr ? defaultChar[0] : '?';
  bool defaulted = false;
  for (std::size_t i = 0; i < count;) {
    const long point = DecodeUtf16(wide, count, i);
    const int byte = point < 0 ? -1 : SingleByte(high, point);
    defaulted = defaulted || byte < 0;
    converted += byte < 0 ? fallback : static_cast<char>(byte);
  }
  if (usedDefault != nullptr) *usedDefault = defaulted ? TRUE : FALSE;
  return Deliver(converted, text, textLength);
}
