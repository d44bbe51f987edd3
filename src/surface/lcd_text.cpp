#include "surface/lcd_text.h"

#include <cstdint>

namespace {

// One UTF-8 lead byte: how many bytes its sequence has, and the smallest
// code point such a sequence may carry (anything less is an overlong form).
struct Utf8Lead {
  std::uint8_t first;
  std::uint8_t last;
  std::size_t length;
  char32_t smallest;
};
constexpr Utf8Lead kUtf8Leads[] = {
    {0x00, 0x7F, 1, 0x0},
    {0xC2, 0xDF, 2, 0x80},
    {0xE0, 0xEF, 3, 0x800},
    {0xF0, 0xF4, 4, 0x10000},
};
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

const Utf8Lead* FindLead(std::uint8_t byte) {
  for (const Utf8Lead& lead : kUtf8Leads) {
    if (byte >= lead.first && byte <= lead.last) return &lead;
  }
  return nullptr;
}

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

enum class Step : std::uint8_t { Whole, CutOff, Invalid };

// The sequence at bytes[at]: its code point and length when whole.
Step ReadSequence(const std::string& bytes, std::size_t at, char32_t* codePoint, std::size_t* length) {
  const auto lead = static_cast<std::uint8_t>(bytes[at]);
  const Utf8Lead* row = FindLead(lead);
  if (row == nullptr) return Step::Invalid;
  char32_t value = row->length == 1 ? lead : lead & (0x7F >> row->length);
  for (std::size_t i = 1; i < row->length; ++i) {
    if (at + i >= bytes.size()) return Step::CutOff;
    const auto next = static_cast<std::uint8_t>(bytes[at + i]);
    if (!IsContinuation(next)) return Step::Invalid;
    value = (value << 6) | (next & 0x3F);
  }
  // A cut-off sequence is judged by what it holds so far only; a whole one
  // must be the shortest form of a code point that is no surrogate.
  if (value < row->smallest || value > kLastCodePoint) return Step::Invalid;
  if (value >= kFirstSurrogate && value <= kLastSurrogate) return Step::Invalid;
  *codePoint = value;
  *length = row->length;
  return Step::Whole;
}

void AppendUtf16(char32_t codePoint, WideText* wide) {
  if (codePoint < 0x10000) {
    wide->push_back(static_cast<WCHAR>(codePoint));
    return;
  }
  const char32_t above = codePoint - 0x10000;
  wide->push_back(static_cast<WCHAR>(0xD800 + (above >> 10)));
  wide->push_back(static_cast<WCHAR>(0xDC00 + (above & 0x3FF)));
}

}  // namespace

std::size_t Utf8Length(const std::string& bytes) {
  bool multiByte = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    char32_t codePoint = 0;
    std::size_t length = 0;
    const Step step = ReadSequence(bytes, at, &codePoint, &length);
    if (step == Step::Invalid) return 0;
    if (step == Step::CutOff) break;
    if (length > 1) multiByte = true;
    at += length;
  }
  return multiByte ? at : 0;
}

WideText DecodeUtf8(const std::string& bytes, std::size_t length) {
  WideText wide;
  std::size_t at = 0;
  while (at < length) {
    char32_t codePoint = 0;
    std::size_t step = 0;
    if (ReadSequence(bytes, at, &codePoint, &step) != Step::Whole || at + step > length) break;
    AppendUtf16(codePoint, &wide);
    at += step;
  }
  return wide;
}

std::string SpokenLcdText(const std::string& bytes) {
  const std::size_t length = Utf8Length(bytes);
  if (length == 0) return bytes;
  const WideText wide = DecodeUtf8(bytes, length);
  return ToNarrow(wide.data(), wide.size());
}
