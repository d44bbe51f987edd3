// What the program asks the speech thread to do.
//
// An utterance is the texts that one event makes the program say (an LED's
// name and its word; "S M P T E ", "Beats " and the timecode), spoken one
// after the other and handled as one: delivered, replaced or dropped only
// together, so the user never hears a name without its word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// What an utterance is about, for the one control whose state it tells; a
// newer utterance about the same subject replaces one still waiting. The
// numbers are the announcers' own (announce/speech_subjects.h); 0 is none.
using SpeechSubject = std::uint16_t;
constexpr SpeechSubject kNoSubject = 0;

class Utterance {
 public:
  // No event makes more texts than this.
  static constexpr std::size_t kMaxTexts = 3;

  Utterance() = default;
  explicit Utterance(std::string text) { Then(std::move(text)); }

  // Appends a text, spoken after the ones before it.
  Utterance& Then(std::string text) {
    if (count < kMaxTexts) texts[count++] = std::move(text);
    return *this;
  }
  // The first text cuts off what the reader is saying, and every utterance
  // still waiting before this one is not said at all.
  Utterance& Interrupting(bool interrupting = true) {
    interrupt = interrupting;
    return *this;
  }
  Utterance& About(SpeechSubject about) {
    subject = about;
    return *this;
  }
  // Something the program itself must tell (a failure, lost MIDI data): it
  // is never dropped for want of room and never made moot.
  Utterance& AsReport() {
    report = true;
    return *this;
  }

  // The same utterance with its empty texts left out.
  Utterance WithoutEmptyTexts() const {
    Utterance kept = *this;
    kept.count = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!texts[i].empty()) kept.texts[kept.count++] = texts[i];
    }
    return kept;
  }

  // The texts as one line for the braille display. Speech pauses between
  // two texts, a line does not: where neither brings a blank to the join,
  // one is put there ("Record Arm 2" and "armed 1  lit. " read as "Record
  // Arm 2 armed 1  lit. "); texts that bring their own are joined as they
  // are ("solo 3" and " lit").
  std::string BrailleText() const {
    std::string whole;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& text = texts[i];
      if (text.empty()) continue;
      if (!whole.empty() && whole.back() != ' ' && text.front() != ' ') whole += ' ';
      whole += text;
    }
    return whole;
  }

  std::size_t Count() const { return count; }
  const std::string& Text(std::size_t i) const { return texts[i]; }
  bool Interrupts() const { return interrupt; }
  SpeechSubject Subject() const { return subject; }
  bool IsReport() const { return report; }

 private:
  std::array<std::string, kMaxTexts> texts;
  std::uint8_t count = 0;
  bool interrupt = false;
  bool report = false;
  SpeechSubject subject = kNoSubject;
};

// FindReader: the speech thread looks up the reader afresh and records
// which route speaks.
enum class RequestKind : std::uint8_t { Say, RunScript, FindReader };

struct SpeechRequest {
  RequestKind kind = RequestKind::Say;
  Utterance utterance;  // Say
  std::string text;     // RunScript: the script's name
  // Not 0: the thread that asked waits until this request is carried out
  // or dropped.
  std::uint64_t ticket = 0;

  // Speech that may be made moot, replaced or dropped; scripts and the
  // other requests never are (a JAWS script may move the reader's cursor),
  // nor reports.
  bool Droppable() const { return kind == RequestKind::Say && !utterance.IsReport(); }
};
