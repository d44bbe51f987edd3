// One open MIDI output and the messages waiting to go out of it.
//
// midiOutLongMsg returns at once and the system reads the buffer later, at
// the pace of the cable (a 512-byte piece takes about 160 ms on a 31,250
// baud DIN cable). So the input callback only copies each system-exclusive
// piece into this port's memory and returns; the port's own sender thread
// hands the pieces to the system one after another, each as the previous one
// is done. A message is released to the sender only when its last piece has
// arrived, so that when the memory is full the whole message is dropped,
// never a part of it. A short message goes out at once, unless long messages
// wait for the device: then it waits behind them in the same memory and the
// sender thread sends it in its turn, so the device gets everything in the
// order it came. Only real-time messages (F8 to FF) pass what waits, as MIDI
// allows.
//
// The system is handed a copy of each piece in a small block of its own. If
// it will not let go of a closed output (a device unplugged with a message
// in flight), only that block stays alive until the process ends, since the
// system may still write to its header; the rest of the port is freed.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "midi/close_deadline.h"
#include "midi/messages.h"
#include "midi/port_note.h"

class OutputPort {
 public:
  // 64 KB of messages may wait per output, in up to 1024 pieces; the last
  // kShortPlaces places are for short messages only, so that a memory that
  // transmissions filled still takes them in their turn.
  static constexpr std::size_t kBytes = 64 * 1024;
  static constexpr std::size_t kPieces = 1024;
  static constexpr std::size_t kShortPlaces = 64;

  // Opens the device; null (and the system's reason in *error) on failure.
  // note is where the sender tells of the device going away.
  static OutputPort* Open(unsigned device, MMRESULT* error, const PortNote& note = PortNote{});
  // Lets waiting messages finish until the deadline and drops the rest
  // whole: a transmission is started only when all of it can be on the wire
  // before the deadline at the slowest MIDI pace. One already started is
  // finished when it can be within a second more; one that cannot (a long
  // one, or one whose end never came) is ended cleanly instead: the piece on
  // the wire finishes and a lone F7 follows, so the device is never left
  // inside a system-exclusive message, which it would take the reset's
  // note-offs into. Then ends the sender thread and closes the device.
  // Nothing waits for a device known to be gone.
  static void Close(OutputPort* port, const CloseDeadline& deadline = CloseDeadline::FromNow(), bool gone = false);

  // From the one input callback that feeds this output. One piece of a
  // system-exclusive transmission, exactly as recorded; endsMessage when it
  // ends with F7. False when the message it belongs to is dropped because
  // the output's memory is full. A transmission that never ended goes out as
  // it came when the next one begins.
  bool AddPiece(const std::uint8_t* bytes, std::uint32_t length, bool beginsMessage, bool endsMessage);
  // From the same callback: a short message, in its turn. Any status but a
  // real-time one ends a transmission still arriving, which then goes out as
  // it came, before this message. False when the message is dropped because
  // the piece table is full even in the places kept for short messages.
  bool SendShort(const MidiShortMessage& message);

  // A drop is reported when it is the port's first, or the first after a
  // quiet spell this long without one: a flood is told once, and a flood
  // that comes back is told again.
  static constexpr DWORD kQuietSpellMs = 10000;

  // Whether the drop just made is one to tell the user of. From the input
  // callback that feeds this output.
  bool TakeDropReport();

  // For the one thread that wrote to the port before it was published: what
  // it has written so far, and a wait of at most limitMs until the sender
  // has handed all of that to the device. True when it has.
  std::size_t WrittenMark() const { return published.load(std::memory_order_acquire); }
  bool WaitUntilSent(std::size_t mark, DWORD limitMs) const;

 private:
  OutputPort();
  ~OutputPort();
  OutputPort(const OutputPort&) = delete;
  OutputPort& operator=(const OutputPort&) = delete;

  // Where a piece lies in the byte ring, and the ring's running byte count
  // once it is sent (what the sender gives back). A piece of no length is a
  // short message. The first piece of a transmission carries the length of
  // the whole (kUnknownLength while it is streamed), the others 0.
  struct Piece {
    std::size_t offset;
    std::uint32_t length;
    std::size_t end;
    DWORD shortMessage;
    std::uint32_t transmission;
  };
  static constexpr std::uint32_t kUnknownLength = 0xFFFFFFFFu;

  // What the system is handed: the header and the bytes of one piece.
  struct Handed {
    MIDIHDR header;
    std::array<std::uint8_t, kSysExPieceSize> bytes;
  };

  static DWORD WINAPI SenderThread(LPVOID parameter);
  void RunSender();
  void AwaitWork(std::size_t next);
  bool WorkOrStop(std::size_t next) const;
  bool SendPiece(const Piece& piece);
  bool SendLong(const std::uint8_t* bytes, std::uint32_t length);
  bool MayStartWhileClosing(std::size_t next) const;
  bool RestCanFinish(std::size_t next) const;
  void NoteSent(const Piece& piece);
  void EndExclusiveCleanly();
  bool Sent(MMRESULT result);
  bool Reserve(std::uint32_t length, std::size_t* offset);
  std::size_t Waiting();
  bool WaitUntilDone();
  bool HeaderDone() const;
  void Publish();
  void EndMessage();
  void DropStaged();

  // The input callback and the sender mostly run on different processors:
  // what each writes for every message lies on cache lines of its own, so
  // that neither stalls on a line the other just wrote.
  static constexpr std::size_t kLine = 64;

  alignas(kLine) std::array<std::uint8_t, kBytes> ring{};
  alignas(kLine) std::array<Piece, kPieces> pieces{};

  // The input callback's own. It writes pieces from published up to staged,
  // the message still arriving, and bytes up to filled; seenTaken and
  // seenFreed are what it last read of the sender's counts, read again
  // only when they leave too little room.
  struct alignas(kLine) Intake {
    std::size_t staged = 0;
    std::size_t filled = 0;
    std::size_t publishedFilled = 0;
    std::size_t seenTaken = 0;
    std::size_t seenFreed = 0;
    // Where the message being staged began, in bytes, its first piece and
    // its length so far.
    std::size_t messageStart = 0;
    std::size_t messageFirst = 0;
    std::uint32_t messageBytes = 0;
    bool inMessage = false;
    bool dropping = false;
    // When it last dropped a message, and whether it ever did.
    DWORD lastDropTicks = 0;
    bool droppedBefore = false;
  } intake;

  // Pieces below published are the sender's; below taken, it is done with
  // them, and the bytes below freed are free again.
  alignas(kLine) std::atomic<std::size_t> published{0};
  alignas(kLine) std::atomic<std::size_t> taken{0};
  std::atomic<std::size_t> freed{0};
  // The device has had the start of a system-exclusive message and not yet
  // its end (F7, or any status byte but a real-time one). Written by the
  // sender before it gives a piece back, and by the input callback when it
  // sends a short message itself, which it does only once the sender has
  // given back everything.
  std::atomic<bool> deviceInExclusive{false};
  // The sender's own: it reset the device at the finishing deadline.
  bool reset = false;

  // The sender sleeps on wake when nothing is published and it has said so
  // in asleep; Close also sets wake.
  alignas(kLine) std::atomic<bool> asleep{false};
  HANDLE wake = nullptr;
  HMIDIOUT handle = nullptr;
  // Set by the system for each finished long message (and at open and
  // close).
  HANDLE done = nullptr;
  HANDLE senderThread = nullptr;
  Handed* handed = nullptr;
  std::atomic<bool> stopping{false};
  // Past stopDeadline nothing new starts; past finishDeadline a message
  // still on the wire is given up.
  std::atomic<DWORD> stopDeadline{0};
  std::atomic<DWORD> finishDeadline{0};
  // The system never finished a message: the header is still its own.
  std::atomic<bool> abandoned{false};
  GoneNote goneNote;
};
