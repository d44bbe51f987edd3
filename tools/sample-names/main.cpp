// tvx-sample-names FOLDER: writes the two names files shipped beside the
// program into FOLDER:
//   TVX.xml                     the sample: every note with its built-in name
//   TVX-Mackie-Control-Pro.xml  the keys spoken with the labels that a
//                               Mackie Control Pro prints on them
//
// Every comment, CDATA section and processing instruction in a names file
// is read aloud at each start, so neither file carries one: their
// explanations are the text of elements the loader ignores, and the lists of
// names are empty elements whose attributes it ignores too. The names come
// from the program's own table, so the lists cannot drift from what the
// program says.
#include <cstdint>
#include <cstdio>
#include <string>

#include "announce/control_names.h"
#include "surface/mcu_protocol.h"

namespace {

constexpr int kNoteCount = 127;

// The assignment display's code for "PN": 256 x (P + 1) + (N + 1), with the
// letters counted from A = 1 as the surface's 7-segment codes do.
constexpr int kPanCode = 256 * (16 + 1) + (14 + 1);

// The labels a Mackie Control Pro prints on the keys it lays out otherwise
// than the original Mackie Control (a Logic Control and a Behringer X-Touch
// print the same), by the note each key sends. Keys whose label says what the
// built-in name says (F1 for "Function 1", EQ for "E Q", the arrows, the
// transport keys) keep the built-in name, which is written for speech.
struct PrintedLabel {
  std::uint8_t note;
  const char* label;
};
constexpr PrintedLabel kMackieControlProLabels[] = {
    {kAssignable1, "Track"},
    {kAssignable2, "Send"},
    {kPan, "Pan/Surround"},
    {kPlugIns, "Plug-In"},
    {kDynamics, "Instrument"},
    {kEdit, "Global View"},
    // The row below the function keys F1 to F8 chooses what the strips show.
    {kFunction1 + 8, "MIDI Tracks"},
    {kFunction1 + 9, "Inputs"},
    {kFunction1 + 10, "Audio Tracks"},
    {kFunction1 + 11, "Audio Instrument"},
    {kFunction1 + 12, "Aux"},
    {kFunction1 + 13, "Buses"},
    {kFunction1 + 14, "Outputs"},
    {kFunction1 + 15, "User"},
    {kM3Control, "Shift"},
    {kM2Option, "Option"},
    {kM4AltSnapshot, "Control"},
    {kM1Shift, "Alt"},
    {kUndo, "Trim"},
    {kSave, "Touch"},
    {kTouch, "Latch"},
    {kRedo, "Group"},
    {kFaderGroup, "Save"},
    {kClearSolo, "Undo"},
    {kMarker, "Cancel"},
    {kMixer, "Enter"},
    {kLessThanFrom, "Marker"},
    {kFromGreaterThan, "Nudge"},
    {kEnd, "Cycle"},
    {kPI, "Drop"},
    {kPO, "Replace"},
    {kLoop, "Click"},
    {kHome, "Solo"},
    // The master fader's touch sensor has no built-in name.
    {kMasterFaderTouch, "Master fader"},
};

std::string BuiltInName(int note) { return BuiltInControlName(static_cast<std::uint8_t>(note)); }

std::string MackieControlProName(int note) {
  for (const PrintedLabel& key : kMackieControlProLabels) {
    if (key.note == note) return key.label;
  }
  return BuiltInName(note);
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TallyvoxNames>\n";

constexpr const char* kHowItIsRead =
    "Only four elements count: ButtonLabel gives a name,\n"
    "    and every ButtonID after it (a note number, 0 to 126) is spoken with that\n"
    "    name; AssignID gives a code of the two-character assignment display, and\n"
    "    every AssignLabel after it is spoken for that code. Every other element is\n"
    "    ignored, like this one. Do not write XML comments here: Tallyvox Lite reads\n"
    "    them aloud at every start.\n"
    "  </About>\n";

constexpr const char* kSampleAbout =
    "  <About>\n"
    "    Tallyvox Lite reads this file, TVX.xml, from the folder it is started in,\n"
    "    once at start-up. ";

constexpr const char* kMackieControlProAbout =
    "  <About>\n"
    "    Names for a Mackie Control Pro, and for the surfaces that print the same\n"
    "    labels on their keys (Logic Control, Behringer X-Touch): each key whose\n"
    "    label differs from Tallyvox Lite's own name for it is spoken with its\n"
    "    label. Tallyvox Lite reads only TVX.xml, from the folder it is started in,\n"
    "    once at start-up: to use these names, copy this file over TVX.xml there\n"
    "    and start Tallyvox Lite again.\n"
    "    ";

constexpr const char* kExamples =
    "  <Examples>\n"
    "    <About>\n"
    "      The Loop button keeps its own name here; write another name in the\n"
    "      ButtonLabel to change it. The assignment display speaks Pan when it\n"
    "      shows PN: code = 256 x (first character + 1) + (second character + 1),\n"
    "      where A to Z count 1 to 26, 0 to 9 count 48 to 57 and a blank counts 32.\n"
    "    </About>\n";

constexpr const char* kAssignExample =
    "  <Examples>\n"
    "    <About>\n"
    "      The assignment display speaks Pan when it shows PN: code = 256 x (first\n"
    "      character + 1) + (second character + 1), where A to Z count 1 to 26,\n"
    "      0 to 9 count 48 to 57 and a blank counts 32.\n"
    "    </About>\n";

void WriteHead(std::FILE* out, const char* about) {
  std::fputs(kDeclaration, out);
  std::fputs(about, out);
  std::fputs(kHowItIsRead, out);
}

void WriteNameList(std::FILE* out, const char* element, const char* about, std::string (*nameOf)(int)) {
  std::fprintf(out, "  <%s>\n    <About>%s</About>\n", element, about);
  for (int note = 0; note < kNoteCount; ++note) {
    std::fprintf(out, "    <Button note=\"%d\" name=\"%s\"/>\n", note, Escaped(nameOf(note)).c_str());
  }
  std::fprintf(out, "  </%s>\n", element);
}

void WriteLabel(std::FILE* out, const std::string& label, int note) {
  std::fprintf(out, "    <ButtonLabel>%s</ButtonLabel>\n    <ButtonID>%d</ButtonID>\n", Escaped(label).c_str(),
               note);
}

void WritePrintedLabels(std::FILE* out) {
  std::fputs(
      "  <PrintedLabels>\n"
      "    <About>The keys whose printed label is not Tallyvox Lite's own name.</About>\n",
      out);
  for (const PrintedLabel& key : kMackieControlProLabels) WriteLabel(out, key.label, key.note);
  std::fputs("  </PrintedLabels>\n", out);
}

void WriteAssignExample(std::FILE* out) {
  std::fprintf(out, "    <AssignID>%d</AssignID>\n    <AssignLabel>Pan</AssignLabel>\n", kPanCode);
  std::fputs("  </Examples>\n", out);
}

// The examples come last in both files: when they are heard, the whole file
// was read.
void WriteSample(std::FILE* out) {
  WriteHead(out, kSampleAbout);
  WriteNameList(out, "BuiltInNames", "The name each ButtonID has when no ButtonLabel names it.", BuiltInName);
  std::fputs(kExamples, out);
  WriteLabel(out, BuiltInName(kLoop), kLoop);
  WriteAssignExample(out);
  std::fputs("</TallyvoxNames>\n", out);
}

void WriteMackieControlPro(std::FILE* out) {
  WriteHead(out, kMackieControlProAbout);
  WriteNameList(out, "SpokenNames",
                "The name each ButtonID is spoken with when this file is TVX.xml: its printed label "
                "where PrintedLabels gives one, else Tallyvox Lite's own name.",
                MackieControlProName);
  WritePrintedLabels(out);
  std::fputs(kAssignExample, out);
  WriteAssignExample(out);
  std::fputs("</TallyvoxNames>\n", out);
}

struct NamesFile {
  const char* name;
  void (*write)(std::FILE*);
};
constexpr NamesFile kNamesFiles[] = {
    {"TVX.xml", WriteSample},
    {"TVX-Mackie-Control-Pro.xml", WriteMackieControlPro},
};

bool WriteFile(const std::string& path, void (*write)(std::FILE*)) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  write(out);
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "tvx-sample-names: could not write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tvx-sample-names FOLDER\n");
    return 2;
  }
  for (const NamesFile& file : kNamesFiles) {
    if (!WriteFile(std::string(argv[1]) + "/" + file.name, file.write)) return 1;
  }
  return 0;
}
