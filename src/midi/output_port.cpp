#include "midi/output_port.h"

#include <cstring>

#include "midi/kept_until_exit.h"

namespace {

// A message longer than half the memory cannot wait for its end: its pieces
// go out as they come, and only its remainder can be dropped.
constexpr std::size_t kLongestHeldMessage = OutputPort::kBytes / 2;

// A transmission already on the wire when a close begins may need this long
// beyond the close's deadline to finish; past it the device is reset.
constexpr DWORD kFinishAllowanceMs = 1000;
// What a transmission's rest must leave of that time: room for the closing
// F7 and for the timer's steps (GetTickCount moves about 16 ms at a time on
// Windows) and the threads' scheduling, so that a rest that starts ends
// before the reset.
constexpr DWORD kFinishMarginMs = 50;
// What a close waits for the sender thread beyond that.
constexpr DWORD kSenderExitSlackMs = 1000;

// How many times the sender looks for more work before it sleeps: a few
// microseconds, about what waking it would cost the input callback that
// publishes the work.
constexpr int kLooksBeforeSleep = 256;

// The slowest MIDI cable, 5-pin DIN at 31,250 baud, carries a byte (ten
// bits) in 320 us; a short message is three bytes.
constexpr std::uint64_t kDinByteMicroseconds = 320;
constexpr std::uint64_t kShortMessageBytes = 3;

// Real-time messages may go between the bytes of any other message.
constexpr std::uint8_t kFirstRealTime = 0xF8;

// Whether bytes at the slowest MIDI pace, and margin milliseconds more, are
// through before the deadline.
bool ThroughBefore(std::uint64_t bytes, DWORD marginMs, DWORD deadline) {
  const DWORD left = CloseDeadline::At(deadline).Left();
  if (left <= marginMs) return false;
  return bytes * kDinByteMicroseconds <= std::uint64_t{left - marginMs} * 1000;
}

}  // namespace

OutputPort::OutputPort()
    : wake(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      done(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      handed(new Handed{}) {}

OutputPort::~OutputPort() {
  CloseHandle(wake);
  if (done != nullptr) CloseHandle(done);
  if (senderThread != nullptr) CloseHandle(senderThread);
  delete handed;
}

OutputPort* OutputPort::Open(unsigned device, MMRESULT* error, const PortNote& note) {
  auto* port = new OutputPort;
  port->goneNote.Aim(note);
  *error = midiOutOpen(&port->handle, device, reinterpret_cast<DWORD_PTR>(port->done), 0, CALLBACK_EVENT);
  if (*error != MMSYSERR_NOERROR) {
    delete port;
    return nullptr;
  }
  port->senderThread = CreateThread(nullptr, 0, SenderThread, port, 0, nullptr);
  return port;
}

void OutputPort::Close(OutputPort* port, const CloseDeadline& deadline, bool gone) {
  // The system gives a header back by marking it done.
  ReleaseBlocksLetGo<Handed>([](Handed* kept) {
    if ((__atomic_load_n(&kept->header.dwFlags, __ATOMIC_ACQUIRE) & MHDR_DONE) == 0) return false;
    delete kept;
    return true;
  });
  if (port == nullptr) return;
  const CloseDeadline drain = gone ? CloseDeadline::Passed() : deadline;
  const DWORD allowance = gone ? 0 : kFinishAllowanceMs;
  port->stopDeadline.store(drain.Tick(), std::memory_order_relaxed);
  port->finishDeadline.store(drain.Tick() + allowance, std::memory_order_relaxed);
  port->stopping.store(true, std::memory_order_seq_cst);
  SetEvent(port->wake);
  const bool senderEnded =
      port->senderThread == nullptr ||
      WaitForSingleObject(port->senderThread, drain.Left() + allowance + kSenderExitSlackMs) == WAIT_OBJECT_0;
  const bool closed = midiOutClose(port->handle) == MMSYSERR_NOERROR;
  // A sender that never ended still uses all of the port.
  if (!senderEnded) {
    KeepUntilExit(port);
    return;
  }
  // The system still holds the header it was handed: only that block stays.
  if (port->abandoned.load(std::memory_order_acquire)) {
    KeepUntilReleased(port->handed);
    port->handed = nullptr;
  }
  // A device that would not close may still set its event.
  if (!closed) port->done = nullptr;
  delete port;
}

bool OutputPort::TakeDropReport() {
  const DWORD now = GetTickCount();
  const bool report = !intake.droppedBefore || now - intake.lastDropTicks >= kQuietSpellMs;
  intake.droppedBefore = true;
  intake.lastDropTicks = now;
  return report;
}

// Once a device is back, its restore takes a few milliseconds on USB and
// up to about a tenth of a second on a DIN cable; nothing signals its end,
// so the wait looks every millisecond.
bool OutputPort::WaitUntilSent(std::size_t mark, DWORD limitMs) const {
  const DWORD start = GetTickCount();
  while (taken.load(std::memory_order_acquire) < mark) {
    if (GetTickCount() - start >= limitMs) return false;
    ::Sleep(1);
  }
  return true;
}

// Waking the sender costs a system call, so the callback wakes it only
// when it said it sleeps. No fence orders the store before the load here:
// a fence would wait for the lines the sender reads to come back to this
// processor, once for every message. The sender passes a barrier for every
// thread of the process instead, before it sleeps (AwaitWork): either that
// barrier finds the store made and the sender sees it, or this load comes
// after the barrier and sees the sender asleep.
void OutputPort::Publish() {
  intake.publishedFilled = intake.filled;
  published.store(intake.staged, std::memory_order_release);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (asleep.load(std::memory_order_relaxed) && asleep.exchange(false, std::memory_order_relaxed)) SetEvent(wake);
}

// The message being staged is complete, ended or cut short by what came
// next: its first piece learns its length, unless the sender already has it
// (streamed), and the sender gets it.
void OutputPort::EndMessage() {
  if (intake.messageFirst >= published.load(std::memory_order_relaxed)) {
    pieces[intake.messageFirst % kPieces].transmission = intake.messageBytes;
  }
  intake.inMessage = false;
  Publish();
}

void OutputPort::DropStaged() {
  intake.staged = published.load(std::memory_order_relaxed);
  intake.filled = intake.publishedFilled;
}

// Room for length bytes in one run; a run that would cross the end of the
// ring starts again at its beginning, and the bytes skipped count as used.
// The sender's counts are read again only when the last ones read leave
// too little room.
bool OutputPort::Reserve(std::uint32_t length, std::size_t* offset) {
  Intake& in = intake;
  if (in.staged - in.seenTaken >= kPieces - kShortPlaces) {
    in.seenTaken = taken.load(std::memory_order_acquire);
    if (in.staged - in.seenTaken >= kPieces - kShortPlaces) return false;
  }
  const std::size_t start = in.filled % kBytes;
  const std::size_t skipped = start + length > kBytes ? kBytes - start : 0;
  if (in.filled + skipped + length - in.seenFreed > kBytes) {
    in.seenFreed = freed.load(std::memory_order_acquire);
    if (in.filled + skipped + length - in.seenFreed > kBytes) return false;
  }
  in.filled += skipped;
  *offset = in.filled % kBytes;
  return true;
}

// How many pieces the sender has yet to give back; exact when none.
std::size_t OutputPort::Waiting() {
  if (intake.staged != intake.seenTaken) intake.seenTaken = taken.load(std::memory_order_acquire);
  return intake.staged - intake.seenTaken;
}

bool OutputPort::AddPiece(const std::uint8_t* bytes, std::uint32_t length, bool beginsMessage,
                          bool endsMessage) {
  Intake& in = intake;
  if (beginsMessage) {
    // A new message while an earlier one never ended: what arrived of the
    // earlier one goes out first, as it came.
    if (in.inMessage) EndMessage();
    in.dropping = false;
  }
  if (in.dropping) {
    in.dropping = !endsMessage;
    return false;
  }
  const std::uint32_t size = length < kSysExPieceSize ? length : static_cast<std::uint32_t>(kSysExPieceSize);
  std::size_t offset = 0;
  if (!Reserve(size, &offset)) {
    DropStaged();
    in.inMessage = false;
    in.dropping = !endsMessage;
    return false;
  }
  const bool first = !in.inMessage;
  if (first) {
    in.messageStart = in.filled;
    in.messageFirst = in.staged;
    in.messageBytes = 0;
  }
  std::memcpy(ring.data() + offset, bytes, size);
  in.filled += size;
  in.messageBytes += size;
  pieces[in.staged % kPieces] = Piece{offset, size, in.filled, 0, first ? kUnknownLength : 0};
  ++in.staged;
  in.inMessage = true;
  if (endsMessage) {
    EndMessage();
  } else if (in.filled - in.messageStart >= kLongestHeldMessage) {
    Publish();
  }
  return true;
}

bool OutputPort::SendShort(const MidiShortMessage& message) {
  if (message.status >= kFirstRealTime) {
    Sent(message.Send(handle));
    return true;
  }
  // MIDI ends a system-exclusive message at any other status byte.
  if (intake.inMessage) EndMessage();
  const std::size_t waiting = Waiting();
  if (waiting == 0) {
    Sent(message.Send(handle));
    if (deviceInExclusive.load(std::memory_order_relaxed)) deviceInExclusive.store(false, std::memory_order_relaxed);
    return true;
  }
  if (waiting >= kPieces) return false;
  pieces[intake.staged % kPieces] = Piece{0, 0, intake.filled, message.Packed(), 0};
  ++intake.staged;
  Publish();
  return true;
}

DWORD WINAPI OutputPort::SenderThread(LPVOID parameter) {
  static_cast<OutputPort*>(parameter)->RunSender();
  return 0;
}

void OutputPort::RunSender() {
  for (;;) {
    const std::size_t next = taken.load(std::memory_order_relaxed);
    const bool stop = stopping.load(std::memory_order_acquire);
    if (next == published.load(std::memory_order_acquire)) {
      if (stop) {
        // What the input had not passed on by now never comes.
        EndExclusiveCleanly();
        return;
      }
      AwaitWork(next);
      continue;
    }
    const Piece& piece = pieces[next % kPieces];
    if (stop && !MayStartWhileClosing(next)) {
      EndExclusiveCleanly();
      return;
    }
    const bool sent = SendPiece(piece);
    if (sent && !reset) NoteSent(piece);
    freed.store(piece.end, std::memory_order_release);
    taken.store(next + 1, std::memory_order_release);
    // A reset gave back what the device held; nothing more goes to it.
    if (reset) return;
    if (!sent && abandoned.load(std::memory_order_relaxed)) return;
  }
}

bool OutputPort::WorkOrStop(std::size_t next) const {
  return published.load(std::memory_order_acquire) != next || stopping.load(std::memory_order_acquire);
}

// Messages often come closer together than a sleeping thread takes to
// wake, so the sender looks for a while before it sleeps. Then it says it
// sleeps, and passes the barrier the input callback counts on (Publish)
// before it looks a last time.
void OutputPort::AwaitWork(std::size_t next) {
  for (int look = 0; look < kLooksBeforeSleep; ++look) {
    if (WorkOrStop(next)) return;
    YieldProcessor();
  }
  asleep.store(true, std::memory_order_seq_cst);
  FlushProcessWriteBuffers();
  if (!WorkOrStop(next)) WaitForSingleObject(wake, INFINITE);
  asleep.store(false, std::memory_order_relaxed);
}

// What the device has seen of a system-exclusive message so far.
void OutputPort::NoteSent(const Piece& piece) {
  if (piece.length == 0) {
    if ((piece.shortMessage & 0xFF) < kFirstRealTime) deviceInExclusive.store(false, std::memory_order_relaxed);
    return;
  }
  const std::uint8_t first = ring[piece.offset];
  const std::uint8_t last = ring[piece.offset + piece.length - 1];
  const bool inside = deviceInExclusive.load(std::memory_order_relaxed) || first == kSysExStart;
  deviceInExclusive.store(inside && last != kSysExEnd, std::memory_order_relaxed);
}

// A transmission left unfinished at the close gets its end byte, while the
// finishing deadline still allows it, so that what the device has of it is
// one message that ended; a device known to be gone gets nothing.
void OutputPort::EndExclusiveCleanly() {
  if (!deviceInExclusive.load(std::memory_order_relaxed) || abandoned.load(std::memory_order_relaxed)) return;
  if (CloseDeadline::At(finishDeadline.load(std::memory_order_relaxed)).Left() == 0) return;
  static constexpr std::uint8_t kEnd[] = {kSysExEnd};
  if (SendLong(kEnd, 1)) deviceInExclusive.store(false, std::memory_order_relaxed);
}

// A device that answers it has no driver has gone away: the user-interface
// thread hears of it and closes the port; until then each send fails at
// once. From the sender thread, or the input callback that sends a short
// message at once.
bool OutputPort::Sent(MMRESULT result) {
  if (result == MMSYSERR_NODRIVER) goneNote.Post();
  return result == MMSYSERR_NOERROR;
}

// While the port closes, what waits is dropped whole: a message starts only
// if it can be through before the deadline even on a DIN cable. The rest of
// one that started goes on only if all of it, and the margin, is through
// before the finishing deadline; else it is cut where the wire is now.
bool OutputPort::MayStartWhileClosing(std::size_t next) const {
  const Piece& piece = pieces[next % kPieces];
  const bool continues = piece.length != 0 && piece.transmission == 0;
  if (continues) return RestCanFinish(next);
  const std::uint64_t bytes = piece.length == 0 ? kShortMessageBytes : piece.transmission;
  return ThroughBefore(bytes, 0, stopDeadline.load(std::memory_order_relaxed));
}

// The transmission under way from piece next on: its pieces the sender
// holds, up to its F7 or the next message, which ends it as it came. One
// whose end is not there never finishes.
bool OutputPort::RestCanFinish(std::size_t next) const {
  const std::size_t end = published.load(std::memory_order_acquire);
  std::uint64_t bytes = 0;
  std::size_t at = next;
  for (; at < end; ++at) {
    const Piece& piece = pieces[at % kPieces];
    if (piece.length == 0 || piece.transmission != 0) break;
    bytes += piece.length;
  }
  const Piece& last = pieces[(at - 1) % kPieces];
  const bool ends = at < end || ring[last.offset + last.length - 1] == kSysExEnd;
  return ends && ThroughBefore(bytes, kFinishMarginMs, finishDeadline.load(std::memory_order_relaxed));
}

bool OutputPort::SendPiece(const Piece& piece) {
  if (piece.length == 0) return Sent(midiOutShortMsg(handle, piece.shortMessage));
  return SendLong(ring.data() + piece.offset, piece.length);
}

bool OutputPort::SendLong(const std::uint8_t* bytes, std::uint32_t length) {
  MIDIHDR& header = handed->header;
  std::memcpy(handed->bytes.data(), bytes, length);
  header = MIDIHDR{};
  header.lpData = reinterpret_cast<LPSTR>(handed->bytes.data());
  header.dwBufferLength = length;
  if (!Sent(midiOutPrepareHeader(handle, &header, sizeof(MIDIHDR)))) return false;
  if (!Sent(midiOutLongMsg(handle, &header, sizeof(MIDIHDR)))) {
    midiOutUnprepareHeader(handle, &header, sizeof(MIDIHDR));
    return false;
  }
  if (!WaitUntilDone()) {
    abandoned.store(true, std::memory_order_release);
    return false;
  }
  midiOutUnprepareHeader(handle, &header, sizeof(MIDIHDR));
  return true;
}

// The system sets MHDR_DONE and then signals done. While the port closes,
// the wait is bounded by the finishing deadline, after which the output is
// reset, which hands the message back; false when even that does not.
bool OutputPort::WaitUntilDone() {
  const HANDLE events[2] = {done, wake};
  for (;;) {
    if (HeaderDone()) return true;
    if (!stopping.load(std::memory_order_acquire)) {
      WaitForMultipleObjects(2, events, FALSE, INFINITE);
      continue;
    }
    const DWORD left = CloseDeadline::At(finishDeadline.load(std::memory_order_relaxed)).Left();
    if (left == 0) {
      // A device slower than a DIN cable, or one that hangs. The reset's
      // note-offs are status bytes, which end a system-exclusive message for
      // the device, if not cleanly.
      midiOutReset(handle);
      reset = true;
      deviceInExclusive.store(false, std::memory_order_relaxed);
      return HeaderDone();
    }
    WaitForSingleObject(done, left);
  }
}

// The system writes the flags from its own thread.
bool OutputPort::HeaderDone() const {
  return (__atomic_load_n(&handed->header.dwFlags, __ATOMIC_ACQUIRE) & MHDR_DONE) != 0;
}
