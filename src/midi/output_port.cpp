#include "midi/output_port.h"

#include <cstring>

#include "midi/kept_until_exit.h"

namespace {

// A message longer than half the memory cannot wait for its end: its pieces
// go out as they come, and only its remainder can be dropped.
constexpr std::size_t kLongestHeldMessage = OutputPort::kBytes / 2;

// What a close waits for the sender thread beyond the drain itself.
constexpr DWORD kSenderExitSlackMs = 1000;

// Milliseconds until deadline, 0 once it has passed (GetTickCount wraps).
DWORD TimeLeft(DWORD deadline) {
  const LONG left = static_cast<LONG>(deadline - GetTickCount());
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

}  // namespace

OutputPort::OutputPort() : done(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

OutputPort::~OutputPort() {
  if (done != nullptr) CloseHandle(done);
  if (senderThread != nullptr) CloseHandle(senderThread);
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
  if (port == nullptr) return;
  const CloseDeadline drain = gone ? CloseDeadline::Passed() : deadline;
  port->stopDeadline.store(drain.Tick(), std::memory_order_relaxed);
  port->stopping.store(true, std::memory_order_seq_cst);
  port->sender.WakeAlways();
  const bool senderEnded =
      port->senderThread == nullptr ||
      WaitForSingleObject(port->senderThread, drain.Left() + kSenderExitSlackMs) == WAIT_OBJECT_0;
  const bool released = senderEnded && !port->abandoned.load(std::memory_order_acquire);
  if (midiOutClose(port->handle) == MMSYSERR_NOERROR && released) {
    delete port;
    return;
  }
  KeepUntilExit(port);
}

bool OutputPort::TakeDropReport() {
  const DWORD now = GetTickCount();
  const bool report = !droppedBefore || now - lastDropTicks >= kQuietSpellMs;
  droppedBefore = true;
  lastDropTicks = now;
  return report;
}

bool OutputPort::Idle() const {
  return taken.load(std::memory_order_acquire) == published.load(std::memory_order_acquire);
}

void OutputPort::Publish() {
  publishedFilled = filled;
  published.store(staged, std::memory_order_seq_cst);
  sender.Wake();
}

void OutputPort::DropStaged() {
  staged = published.load(std::memory_order_relaxed);
  filled = publishedFilled;
  dropped.fetch_add(1, std::memory_order_relaxed);
}

// Room for length bytes in one run; a run that would cross the end of the
// ring starts again at its beginning, and the bytes skipped count as used.
bool OutputPort::Reserve(std::uint32_t length, std::size_t* offset) {
  if (staged - taken.load(std::memory_order_acquire) >= kPieces) return false;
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
    if (inMessage) Publish();
    inMessage = false;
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
  if (!inMessage) messageStart = filled;
  std::memcpy(ring.data() + offset, bytes, size);
  filled += size;
  pieces[staged % kPieces] = Piece{offset, size, filled, 0};
  ++staged;
  inMessage = !endsMessage;
  if (endsMessage || filled - messageStart >= kLongestHeldMessage) Publish();
  return true;
}

void OutputPort::SendShort(const MidiShortMessage& message) {
  // Among the pieces of a transmission still arriving a short message can
  // only be a real-time one, which MIDI lets through at once; so does a
  // memory with no place left for it.
  const bool waits = taken.load(std::memory_order_acquire) != published.load(std::memory_order_relaxed);
  if (!waits || inMessage || staged - taken.load(std::memory_order_acquire) >= kPieces) {
    Sent(message.Send(handle));
    return;
  }
  pieces[staged % kPieces] = Piece{0, 0, filled, message.Packed()};
  ++staged;
  Publish();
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
    // Past the drain's deadline what still waits is not sent.
    if (stop && TimeLeft(stopDeadline.load(std::memory_order_relaxed)) == 0) return;
    const Piece& piece = pieces[next % kPieces];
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

bool OutputPort::SendPiece(const Piece& piece) {
  if (piece.length == 0) return Sent(midiOutShortMsg(handle, piece.shortMessage));
  return SendLong(piece);
}

bool OutputPort::SendLong(const Piece& piece) {
  header = MIDIHDR{};
  header.lpData = reinterpret_cast<LPSTR>(ring.data() + piece.offset);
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
// the wait is bounded by the drain's deadline, after which the output is
// reset, which hands the message back; false when even that does not.
bool OutputPort::WaitUntilDone() {
  const HANDLE events[2] = {done, sender.Event()};
  for (;;) {
    if (HeaderDone()) return true;
    if (!stopping.load(std::memory_order_acquire)) {
      WaitForMultipleObjects(2, events, FALSE, INFINITE);
      continue;
    }
    const DWORD left = TimeLeft(stopDeadline.load(std::memory_order_relaxed));
    if (left == 0) {
      midiOutReset(handle);
      return HeaderDone();
    }
    WaitForSingleObject(done, left);
  }
}

// The system writes the flags from its own thread.
bool OutputPort::HeaderDone() const { return (__atomic_load_n(&header.dwFlags, __ATOMIC_ACQUIRE) & MHDR_DONE) != 0; }
