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
// What a close waits for the sender thread beyond that.
constexpr DWORD kSenderExitSlackMs = 1000;

// The slowest MIDI cable, 5-pin DIN at 31,250 baud, carries a byte (ten
// bits) in 320 us; a short message is three bytes.
constexpr std::uint64_t kDinByteMicroseconds = 320;
constexpr std::uint64_t kShortMessageBytes = 3;

// Real-time messages may go between the bytes of any other message.
constexpr std::uint8_t kFirstRealTime = 0xF8;

}  // namespace

OutputPort::OutputPort() : done(CreateEventA(nullptr, FALSE, FALSE, nullptr)), handed(new Handed{}) {}

OutputPort::~OutputPort() {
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
  port->sender.WakeAlways();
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
  const bool report = !droppedBefore || now - lastDropTicks >= kQuietSpellMs;
  droppedBefore = true;
  lastDropTicks = now;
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

bool OutputPort::Idle() const {
  return taken.load(std::memory_order_acquire) == published.load(std::memory_order_acquire);
}

void OutputPort::Publish() {
  publishedFilled = filled;
  published.store(staged, std::memory_order_seq_cst);
  sender.Wake();
}

// The message being staged is complete, ended or cut short by what came
// next: its first piece learns its length, unless the sender already has it
// (streamed), and the sender gets it.
void OutputPort::EndMessage() {
  if (messageFirst >= published.load(std::memory_order_relaxed)) {
    pieces[messageFirst % kPieces].transmission = messageBytes;
  }
  inMessage = false;
  Publish();
}

void OutputPort::DropStaged() {
  staged = published.load(std::memory_order_relaxed);
  filled = publishedFilled;
  dropped.fetch_add(1, std::memory_order_relaxed);
}

// Room for length bytes in one run; a run that would cross the end of the
// ring starts again at its beginning, and the bytes skipped count as used.
bool OutputPort::Reserve(std::uint32_t length, std::size_t* offset) {
  if (staged - taken.load(std::memory_order_acquire) >= kPieces - kShortPlaces) return false;
  const std::size_t used = filled - freed.load(std::memory_order_acquire);
  std::size_t start = filled % kBytes;
  const std::size_t skipped = start + length > kBytes ? kBytes - start : 0;
  if (used + skipped + length > kBytes) return false;
  filled += skipped;
  start = filled % kBytes;
  *offset = start;
  return true;
}

bool OutputPort::AddPiece(const std::uint8_t* bytes, std::uint32_t length, bool beginsMessage,
                          bool endsMessage) {
  if (beginsMessage) {
    // A new message while an earlier one never ended: what arrived of the
    // earlier one goes out first, as it came.
    if (inMessage) EndMessage();
    dropping = false;
  }
  if (dropping) {
    dropping = !endsMessage;
    return false;
  }
  const std::uint32_t size = length < kSysExPieceSize ? length : static_cast<std::uint32_t>(kSysExPieceSize);
  std::size_t offset = 0;
  if (!Reserve(size, &offset)) {
    DropStaged();
    inMessage = false;
    dropping = !endsMessage;
    return false;
  }
  const bool first = !inMessage;
  if (first) {
    messageStart = filled;
    messageFirst = staged;
    messageBytes = 0;
  }
  std::memcpy(ring.data() + offset, bytes, size);
  filled += size;
  messageBytes += size;
  pieces[staged % kPieces] = Piece{offset, size, filled, 0, first ? kUnknownLength : 0};
  ++staged;
  inMessage = true;
  if (endsMessage) {
    EndMessage();
  } else if (filled - messageStart >= kLongestHeldMessage) {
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
  if (inMessage) EndMessage();
  const std::size_t waiting = staged - taken.load(std::memory_order_acquire);
  if (waiting == 0) {
    Sent(message.Send(handle));
    return true;
  }
  if (waiting >= kPieces) {
    dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  pieces[staged % kPieces] = Piece{0, 0, filled, message.Packed(), 0};
  ++staged;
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
      if (stop) return;
      sender.Sleep([&] {
        return next != published.load(std::memory_order_seq_cst) || stopping.load(std::memory_order_seq_cst);
      });
      continue;
    }
    const Piece& piece = pieces[next % kPieces];
    if (stop && !MayStartWhileClosing(piece)) return;
    const bool sent = SendPiece(piece);
    freed.store(piece.end, std::memory_order_release);
    taken.store(next + 1, std::memory_order_release);
    if (!sent && abandoned.load(std::memory_order_relaxed)) return;
  }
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
// if it can be through before the deadline even on a DIN cable, and the
// rest of one that started is always sent.
bool OutputPort::MayStartWhileClosing(const Piece& piece) const {
  const bool continues = piece.length != 0 && piece.transmission == 0;
  if (continues) return true;
  const std::uint64_t bytes = piece.length == 0 ? kShortMessageBytes : piece.transmission;
  const std::uint64_t leftMicroseconds =
      std::uint64_t{CloseDeadline::At(stopDeadline.load(std::memory_order_relaxed)).Left()} * 1000;
  return bytes * kDinByteMicroseconds <= leftMicroseconds;
}

bool OutputPort::SendPiece(const Piece& piece) {
  if (piece.length == 0) return Sent(midiOutShortMsg(handle, piece.shortMessage));
  return SendLong(piece);
}

bool OutputPort::SendLong(const Piece& piece) {
  MIDIHDR& header = handed->header;
  std::memcpy(handed->bytes.data(), ring.data() + piece.offset, piece.length);
  header = MIDIHDR{};
  header.lpData = reinterpret_cast<LPSTR>(handed->bytes.data());
  header.dwBufferLength = piece.length;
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
  const HANDLE events[2] = {done, sender.Event()};
  for (;;) {
    if (HeaderDone()) return true;
    if (!stopping.load(std::memory_order_acquire)) {
      WaitForMultipleObjects(2, events, FALSE, INFINITE);
      continue;
    }
    const DWORD left = CloseDeadline::At(finishDeadline.load(std::memory_order_relaxed)).Left();
    if (left == 0) {
      midiOutReset(handle);
      return HeaderDone();
    }
    WaitForSingleObject(done, left);
  }
}

// The system writes the flags from its own thread.
bool OutputPort::HeaderDone() const {
  return (__atomic_load_n(&handed->header.dwFlags, __ATOMIC_ACQUIRE) & MHDR_DONE) != 0;
}
