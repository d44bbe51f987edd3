// tvx-sample-names: writes the sample names file shipped as TVX.xml.
//
// Every comment, CDATA section and processing instruction in the names file
// is read aloud at each start, so the sample carries none: its explanations
// are the text of elements the loader ignores, and the list of built-in
// names is a list of empty elements whose attributes it ignores too. The
// names come from the program's own table, so the list cannot drift from
// what the program says.
#include <cstdint>
#include <cstdio>
#include <string>

#include "announce/control_names.h"

namespace {

constexpr int kNoteCount = 127;

// The assignment display's code for "PN": 256 x (P + 1) + (N + 1), with the
// letters counted from A = 1 as the surface's 7-segment codes do.
constexpr int kPanCode = 256 * (16 + 1) + (14 + 1);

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

constexpr const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<TallyvoxNames>\n"
    "  <About>\n"
    "    Tallyvox Lite reads this file, TVX.xml, from the folder it is started in,\n"
    "    once at start-up. Only four elements count: ButtonLabel gives a name,\n"
    "    and every ButtonID after it (a note number, 0 to 126) is spoken with that\n"
    "    name; AssignID gives a code of the two-character assignment display, and\n"
    "    every AssignLabel after it is spoken for that code. Every other element is\n"
    "    ignored, like this one. Do not write XML comments here: Tallyvox Lite reads\n"
    "    them aloud at every start.\n"
    "  </About>\n";

constexpr const char* kExamples =
    "  <Examples>\n"
    "    <About>\n"
    "      The Loop button keeps its own name here; write another name in the\n"
    "      ButtonLabel to change it. The assignment display speaks Pan when it\n"
    "      shows PN: code = 256 x (first character + 1) + (second character + 1),\n"
    "      where A to Z count 1 to 26, 0 to 9 count 48 to 57 and a blank counts 32.\n"
    "    </About>\n";

void WriteBuiltInNames(std::FILE* out) {
  std::fputs(
      "  <BuiltInNames>\n"
      "    <About>The name each ButtonID has when no ButtonLabel names it.</About>\n",
      out);
  for (int note = 0; note < kNoteCount; ++note) {
    std::fprintf(out, "    <Button note=\"%d\" name=\"%s\"/>\n", note,
                 Escaped(BuiltInControlName(static_cast<std::uint8_t>(note))).c_str());
  }
  std::fputs("  </BuiltInNames>\n", out);
}

constexpr int kLoopNote = 89;

void WriteExamples(std::FILE* out) {
  std::fputs(kExamples, out);
  std::fprintf(out, "    <ButtonLabel>%s</ButtonLabel>\n    <ButtonID>%d</ButtonID>\n",
               Escaped(BuiltInControlName(kLoopNote)).c_str(), kLoopNote);
  std::fprintf(out, "    <AssignID>%d</AssignID>\n    <AssignLabel>Pan</AssignLabel>\n", kPanCode);
  std::fputs("  </Examples>\n", out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tvx-sample-names OUTPUT.xml\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  // The examples come last: when they are heard, the whole file was read.
  std::fputs(kHead, out);
  WriteBuiltInNames(out);
  WriteExamples(out);
  std::fputs("</TallyvoxNames>\n", out);
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "tvx-sample-names: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
