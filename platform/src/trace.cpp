#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "internal.h"
#include "standin.h"

namespace standin {
namespace {

std::mutex traceMutex;
TraceSink traceSink;
std::atomic<bool> traceEnabled{false};

void AppendHexByte(std::string& out, unsigned value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

void SetTraceSink(TraceSink sink) {
  std::lock_guard<std::mutex> lock(traceMutex);
  traceSink = std::move(sink);
  traceEnabled.store(static_cast<bool>(traceSink));
}

bool TraceEnabled() { return traceEnabled.load(); }

void Trace(const std::string& line) {
  std::lock_guard<std::mutex> lock(traceMutex);
  if (traceSink) traceSink(line);
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      AppendHexByte(out, c, 2);
    }
  }
  return out + "\"";
}

std::string QuoteWide(const std::u16string& text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      out += "\\u";
      AppendHexByte(out, c, 4);
    }
  }
  return out + "\"";
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    AppendHexByte(out, bytes[i], 2);
  }
  return out;
}

std::vector<std::string> SystemErrorTexts() {
  std::vector<std::string> texts;
  AppendMidiErrorTexts(texts);
  AppendSystemMessages(texts);
  return texts;
}

void Reset() {
  detail::ResetWinmm();
  detail::ResetRegistry();
  detail::ResetUser32();
  detail::ResetReaders();
  detail::ResetKernel32();
  detail::ResetSayTools();
  detail::ResetXmlLite();
  detail::ResetLibraries();
  detail::ResetAutomationObjects();
}

}  // namespace standin
