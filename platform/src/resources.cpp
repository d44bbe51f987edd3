// The program's compiled resources, read as Windows reads a module's
// resource section: a .res file is a row of entries, each a header (data
// size, header size, type, name, ...) and its data, every part aligned to 4
// bytes. Only dialog templates (RT_DIALOG, the DLGTEMPLATE form) are read;
// of the others only whether they are there.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "internal.h"
#include "standin.h"

namespace {

constexpr WORD kDialogType = 5;  // RT_DIALOG
constexpr DWORD kSetFont = 0x40;  // DS_SETFONT

// Reads little-endian values from a byte range; every read past the end
// marks the reader bad and yields 0.
class Reader {
 public:
  Reader(const unsigned char* data, std::size_t size) : bytes(data), length(size) {}

  WORD Word() {
    if (offset + 2 > length) return Fail();
    const WORD value = static_cast<WORD>(bytes[offset] | (bytes[offset + 1] << 8));
    offset += 2;
    return value;
  }
  DWORD Dword() {
    const DWORD low = Word();
    return low | (static_cast<DWORD>(Word()) << 16);
  }
  short Short() { return static_cast<short>(Word()); }
  // A UTF-16 text ended by 0, in the ANSI code page.
  std::string Text() {
    std::u16string wide;
    for (WORD unit = Word(); ok && unit != 0; unit = Word()) wide += static_cast<char16_t>(unit);
    return Ansi(wide);
  }
  // A text or a 0xFFFF-marked ordinal; the ordinal is returned in *ordinal.
  std::string TextOrOrdinal(WORD* ordinal) {
    *ordinal = 0;
    if (offset + 2 <= length && bytes[offset] == 0xFF && bytes[offset + 1] == 0xFF) {
      Word();
      *ordinal = Word();
      return std::string();
    }
    return Text();
  }
  void Align() { offset = (offset + 3) & ~static_cast<std::size_t>(3); }
  void Skip(std::size_t count) { offset += count; }
  std::size_t Offset() const { return offset; }
  bool Good() const { return ok && offset <= length; }

 private:
  WORD Fail() {
    ok = false;
    return 0;
  }
  static std::string Ansi(const std::u16string& wide) {
    if (wide.empty()) return std::string();
    std::string text(wide.size() * 2, '\0');
    const int written = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                            &text[0], static_cast<int>(text.size()), nullptr, nullptr);
    text.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return text;
  }

  const unsigned char* bytes;
  std::size_t length;
  std::size_t offset = 0;
  bool ok = true;
};

std::string ClassName(const std::string& name, WORD atom) {
  switch (atom) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return name;
  }
}

standin::DialogItem ReadItem(Reader& reader) {
  standin::DialogItem item;
  reader.Align();
  item.style = reader.Dword();
  reader.Dword();  // extended style
  item.x = reader.Short();
  item.y = reader.Short();
  item.cx = reader.Short();
  item.cy = reader.Short();
  item.id = reader.Short();
  WORD atom = 0;
  const std::string name = reader.TextOrOrdinal(&atom);
  item.className = ClassName(name, atom);
  WORD ordinal = 0;
  item.text = reader.TextOrOrdinal(&ordinal);
  reader.Skip(reader.Word());  // creation data
  return item;
}

bool ReadDialog(Reader reader, standin::DialogTemplate* dialog) {
  dialog->style = reader.Dword();
  reader.Dword();  // extended style
  const WORD count = reader.Word();
  dialog->x = reader.Short();
  dialog->y = reader.Short();
  dialog->cx = reader.Short();
  dialog->cy = reader.Short();
  WORD ordinal = 0;
  reader.TextOrOrdinal(&ordinal);  // menu
  reader.TextOrOrdinal(&ordinal);  // class
  dialog->title = reader.Text();
  if (dialog->style & kSetFont) {
    dialog->pointSize = reader.Word();
    dialog->font = reader.Text();
  }
  for (WORD i = 0; i < count && reader.Good(); ++i) dialog->items.push_back(ReadItem(reader));
  return reader.Good();
}

}  // namespace

namespace standin {

namespace {

// The data of the resource of this type and id; false when there is none.
bool FindResourceData(WORD wantedType, int id, std::size_t* dataStart, std::size_t* dataLength) {
  Reader entries(detail::kProgramResources, detail::kProgramResourcesSize);
  while (entries.Good() && entries.Offset() < detail::kProgramResourcesSize) {
    const std::size_t start = entries.Offset();
    const DWORD dataSize = entries.Dword();
    const DWORD headerSize = entries.Dword();
    WORD type = 0;
    WORD name = 0;
    entries.TextOrOrdinal(&type);
    entries.TextOrOrdinal(&name);
    const std::size_t data = start + headerSize;
    if (!entries.Good() || headerSize < 8 || data + dataSize > detail::kProgramResourcesSize) {
      return false;
    }
    if (type == wantedType && name == id) {
      *dataStart = data;
      *dataLength = dataSize;
      return true;
    }
    entries = Reader(detail::kProgramResources, detail::kProgramResourcesSize);
    entries.Skip(data + dataSize);
    entries.Align();
  }
  return false;
}

}  // namespace

bool FindDialogTemplate(int id, DialogTemplate* found) {
  std::size_t data = 0;
  std::size_t size = 0;
  if (!FindResourceData(kDialogType, id, &data, &size)) return false;
  *found = DialogTemplate{};
  return ReadDialog(Reader(detail::kProgramResources + data, size), found);
}

namespace detail {
bool HasProgramResource(WORD type, int id) {
  std::size_t data = 0;
  std::size_t size = 0;
  return FindResourceData(type, id, &data, &size);
}
}  // namespace detail

}  // namespace standin
