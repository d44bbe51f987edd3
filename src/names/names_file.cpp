#include "names/names_file.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kUserFile = "\\Tallyvox Lite\\TVX.xml";
constexpr const char* kTemporarySuffix = ".tmp";
constexpr const char* kBrokenSuffix = ".broken";
// A user would have saved over a broken file this many times.
constexpr int kMostBrokenCopies = 1000;

WideText Ascii(const char* text) {
  WideText wide;
  for (; *text != '\0'; ++text) wide += static_cast<WCHAR>(*text);
  return wide;
}

bool IsXmlBlank(WCHAR c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// XML 1.0 carries no other control characters, neither the two
// non-characters at the end of the first plane.
bool XmlCarries(WCHAR c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c != 0xFFFE && c != 0xFFFF;
}

bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(WCHAR c) { return c >= 0xDC00 && c < 0xE000; }

// The label in UTF-16 without what XML cannot carry: control characters and
// halves of surrogate pairs standing alone.
WideText CarriedText(const std::string& label) {
  const WideText wide = ToWide(label);
  WideText kept;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const WCHAR c = wide[i];
    if (IsHighSurrogate(c)) {
      if (i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
        kept += c;
        kept += wide[++i];
      }
      continue;
    }
    if (!IsLowSurrogate(c) && XmlCarries(c)) kept += c;
  }
  return kept;
}

bool OnlyBlanks(const WideText& text) {
  for (WCHAR c : text) {
    if (!IsXmlBlank(c)) return false;
  }
  return true;
}

struct Escape {
  WCHAR c;
  const char* written;
};
// A carriage return is written as a reference: the reader would turn one
// written as itself (and CR LF) into a line feed.
constexpr Escape kEscapes[] = {{'&', "&amp;"},   {'<', "&lt;"},   {'>', "&gt;"},
                               {'"', "&quot;"},  {'\'', "&apos;"}, {'\r', "&#13;"}};

WideText Escaped(const WideText& text) {
  WideText out;
  for (WCHAR c : text) {
    const char* written = nullptr;
    for (const Escape& escape : kEscapes) {
      if (escape.c == c) written = escape.written;
    }
    out += written != nullptr ? Ascii(written) : WideText(1, c);
  }
  return out;
}

std::string Utf8(const WideText& text) {
  std::string out;
  if (text.empty()) return out;
  const int length = static_cast<int>(text.size());
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return out;
  out.resize(static_cast<std::size_t>(needed));
  const int written = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &out[0], needed, nullptr, nullptr);
  out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return out;
}

std::string Element(const char* name, const std::string& content) {
  return std::string("  <") + name + ">" + content + "</" + name + ">\n";
}

std::string ElementText(const char* name, const WideText& text) { return Element(name, Utf8(Escaped(text))); }

// The notes of each label in the order of their lowest note. An empty label
// needs no ButtonLabel: the loader's pending label starts empty.
struct LabelledNotes {
  WideText label;
  std::vector<int> notes;
};

std::vector<LabelledNotes> GroupedLabels(const CustomNameTable& table, std::vector<int>* emptyLabelled) {
  std::vector<LabelledNotes> groups;
  std::map<WideText, std::size_t> groupOf;
  for (std::size_t note = 0; note < kButtonLabelCount; ++note) {
    const std::string* label = table.ButtonLabel(static_cast<std::uint8_t>(note));
    if (label == nullptr) continue;
    if (label->empty()) {
      emptyLabelled->push_back(static_cast<int>(note));
      continue;
    }
    const WideText text = CarriedText(*label);
    if (OnlyBlanks(text)) continue;
    const auto found = groupOf.find(text);
    if (found != groupOf.end()) {
      groups[found->second].notes.push_back(static_cast<int>(note));
      continue;
    }
    groupOf[text] = groups.size();
    groups.push_back(LabelledNotes{text, {static_cast<int>(note)}});
  }
  return groups;
}

std::string ButtonIds(const std::vector<int>& notes) {
  std::string out;
  for (int note : notes) out += Element("ButtonID", std::to_string(note));
  return out;
}

std::string AssignLabels(const CustomNameTable& table) {
  std::string out;
  bool anyCode = false;
  std::int32_t pendingCode = 0;
  table.ForEachAssignLabel([&](std::int32_t code, const std::string& label) {
    const WideText text = CarriedText(label);
    // An empty element or one of only white space would add no label.
    if (OnlyBlanks(text)) return;
    if (!anyCode || code != pendingCode) out += Element("AssignID", std::to_string(code));
    anyCode = true;
    pendingCode = code;
    out += ElementText("AssignLabel", text);
  });
  return out;
}

WideText Suffixed(const WideText& path, const char* suffix) { return path + Ascii(suffix); }

// The folder part of path, without its last backslash; empty for none.
WideText FolderOf(const WideText& path) {
  const std::size_t slash = path.find_last_of(static_cast<WCHAR>('\\'));
  return slash == WideText::npos ? WideText() : path.substr(0, slash);
}

DWORD MakeFolderOf(const WideText& path) {
  const WideText folder = FolderOf(path);
  if (folder.empty() || GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
  if (CreateDirectoryW(folder.c_str(), nullptr)) return 0;
  const DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS ? 0 : error;
}

// The whole text into a new file at path; 0 or the system's error code. The
// file is closed however the writing ends.
DWORD WriteWholeFile(const WideText& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD error = 0;
  std::size_t done = 0;
  while (error == 0 && done < text.size()) {
    constexpr std::size_t kMostAtOnce = 1 << 20;
    const std::size_t left = text.size() - done;
    const DWORD chunk = static_cast<DWORD>(left < kMostAtOnce ? left : kMostAtOnce);
    DWORD written = 0;
    if (!WriteFile(file, text.data() + done, chunk, &written, nullptr)) {
      error = GetLastError();
    } else if (written == 0) {
      error = ERROR_DISK_FULL;
    }
    done += written;
  }
  if (error == 0 && !FlushFileBuffers(file)) error = GetLastError();
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  return error;
}

}  // namespace

WideText UserNamesPath() {
  WCHAR folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) || folder[0] == 0) {
    return WideText();
  }
  return WideText(folder) + Ascii(kUserFile);
}

bool NamesFileExists(const WideText& path) {
  return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string StorableLabel(const std::string& typed) {
  const WideText text = CarriedText(typed);
  if (OnlyBlanks(text)) return kNoLabel;
  return ToNarrow(text.data(), text.size());
}

std::unique_ptr<CustomNameTable> TableAsWritten(const CustomNameTable& table) {
  auto written = std::make_unique<CustomNameTable>();
  for (std::size_t note = 0; note < kButtonLabelCount; ++note) {
    const std::string* label = table.ButtonLabel(static_cast<std::uint8_t>(note));
    if (label != nullptr) written->SetButtonLabel(note, label->empty() ? *label : StorableLabel(*label));
  }
  table.ForEachAssignLabel([&](std::int32_t code, const std::string& label) {
    const std::string stored = StorableLabel(label);
    if (stored != kNoLabel) written->AddAssignLabel(code, stored);
  });
  return written;
}

std::string NamesFileText(const CustomNameTable& table) {
  std::vector<int> emptyLabelled;
  const std::vector<LabelledNotes> groups = GroupedLabels(table, &emptyLabelled);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TallyvoxNames>\n";
  out += ButtonIds(emptyLabelled);
  for (const LabelledNotes& group : groups) out += ElementText("ButtonLabel", group.label) + ButtonIds(group.notes);
  out += AssignLabels(table);
  return out + "</TallyvoxNames>\n";
}

DWORD SaveNamesFile(const WideText& path, const std::string& text) {
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  DWORD error = MakeFolderOf(path);
  if (error != 0) return error;
  const WideText temporary = Suffixed(path, kTemporarySuffix);
  error = WriteWholeFile(temporary, text);
  if (error == 0 && !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
  }
  if (error != 0) DeleteFileW(temporary.c_str());
  return error;
}

DWORD KeepBrokenNamesFile(const WideText& path) {
  if (!NamesFileExists(path)) return 0;
  for (int copy = 1; copy <= kMostBrokenCopies; ++copy) {
    const WideText kept = Suffixed(path, kBrokenSuffix) + (copy == 1 ? WideText() : Ascii(std::to_string(copy).c_str()));
    if (NamesFileExists(kept)) continue;
    // Never over a copy kept before.
    if (MoveFileExW(path.c_str(), kept.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return error;
  }
  return ERROR_FILE_EXISTS;
}
