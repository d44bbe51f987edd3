#include "midi/input_port.h"

#include <algorithm>

#include "midi/kept_until_exit.h"

InputPort* InputPort::Open(unsigned device, MidiInputCallback callback, MidiUnit* owner, const PortNote& note,
                           bool* started, MMRESULT* error) {
  auto* port = new InputPort;
  port->owner = owner;
  port->goneNote.Aim(note);
  // A function callback without MIDI_IO_STATUS: the system never sends
  // MIM_MOREDATA.
  *error = midiInOpen(&port->handle, device, reinterpret_cast<DWORD_PTR>(callback),
                      reinterpret_cast<DWORD_PTR>(port), CALLBACK_FUNCTION);
  if (*error != MMSYSERR_NOERROR) {
    delete port;
    *started = false;
    return nullptr;
  }
  *started = port->QueueBuffers() && midiInStart(port->handle) == MMSYSERR_NOERROR;
  return port;
}

bool InputPort::QueueBuffers() {
  for (std::size_t i = 0; i < kBuffers; ++i) {
    MIDIHDR& header = headers[i];
    header = MIDIHDR{};
    header.lpData = reinterpret_cast<LPSTR>(areas[i].data());
    header.dwBufferLength = static_cast<DWORD>(areas[i].size());
    header.dwUser = i;
    if (midiInPrepareHeader(handle, &header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR) return false;
    if (midiInAddBuffer(handle, &header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR) return false;
  }
  return true;
}

MIDIHDR* InputPort::ReturnedHeader(DWORD_PTR param1) {
  const DWORD_PTR first = reinterpret_cast<DWORD_PTR>(headers.data());
  if (param1 < first || param1 >= first + sizeof(headers)) return nullptr;
  if ((param1 - first) % sizeof(MIDIHDR) != 0) return nullptr;
  return &headers[(param1 - first) / sizeof(MIDIHDR)];
}

void InputPort::Requeue(MIDIHDR& header) {
  if (midiInAddBuffer(handle, &header, sizeof(MIDIHDR)) == MMSYSERR_NOERROR) return;
  const auto index = static_cast<std::size_t>(&header - headers.data());
  unqueued[index / 64].fetch_or(std::uint64_t{1} << (index % 64), std::memory_order_relaxed);
  anyUnqueued.store(true, std::memory_order_relaxed);
}

void InputPort::RetryAllRequeues() {
  anyUnqueued.store(false, std::memory_order_relaxed);
  for (std::size_t word = 0; word < kMaskWords; ++word) {
    // Read first: the exchange is a locked instruction, and nearly always
    // there is nothing to retry.
    if (unqueued[word].load(std::memory_order_relaxed) == 0) continue;
    std::uint64_t pending = unqueued[word].exchange(0, std::memory_order_relaxed);
    for (std::size_t bit = 0; pending != 0; ++bit, pending >>= 1) {
      if ((pending & 1u) != 0) Requeue(headers[word * 64 + bit]);
    }
  }
}

void InputPort::AwaitCallbackReturn() const {
  // Either the callback's entering store is visible after this, or the
  // callback reads the output after it and finds it taken away.
  FlushProcessWriteBuffers();
  const std::uint32_t seen = callbackEpoch.load(std::memory_order_acquire);
  if ((seen & 1u) == 0) return;
  while (callbackEpoch.load(std::memory_order_acquire) == seen) Sleep(0);
}

// midiInClose answers MIDIERR_STILLPLAYING while a receive buffer is still
// queued. The reset before it returns every buffer, but a callback that was
// already running may have queued one again; so reset again before each
// retry, and give up at the deadline rather than hang the window.
bool InputPort::CloseHandleBounded(const CloseDeadline& deadline) {
  for (;;) {
    const MMRESULT result = midiInClose(handle);
    if (result != MIDIERR_STILLPLAYING) return result == MMSYSERR_NOERROR;
    if (deadline.Left() == 0) return false;
    Sleep(0);
    midiInReset(handle);
    for (MIDIHDR& header : headers) midiInUnprepareHeader(handle, &header, sizeof(MIDIHDR));
  }
}

// Whether the system gave back every buffer it was handed.
bool InputPort::BuffersReturned() const {
  return std::none_of(headers.begin(), headers.end(), [](const MIDIHDR& header) {
    return (__atomic_load_n(&header.dwFlags, __ATOMIC_ACQUIRE) & MHDR_INQUEUE) != 0;
  });
}

void InputPort::Close(InputPort* port, const CloseDeadline& deadline) {
  // A port whose device kept its buffers at its close may have given them
  // back since; then it closes at last. Its callbacks find the closing bit
  // set.
  ReleaseBlocksLetGo<InputPort>([](InputPort* kept) {
    if (!kept->BuffersReturned() || midiInClose(kept->handle) != MMSYSERR_NOERROR) return false;
    delete kept;
    return true;
  });
  if (port == nullptr) return;
  // The closing bit must be seen before the reset returns the buffers, so the
  // callback neither forwards nor re-queues them.
  port->state.fetch_or(kPortClosing, std::memory_order_acq_rel);
  // An unplugged device answers at once that it has no driver, and never
  // gives its buffers back: retrying its close would only hold the window.
  const bool gone = midiInReset(port->handle) == MMSYSERR_NODRIVER;
  // Unprepared while the handle still lives: after the close it is dead.
  for (MIDIHDR& header : port->headers) midiInUnprepareHeader(port->handle, &header, sizeof(MIDIHDR));
  if (port->CloseHandleBounded(gone ? CloseDeadline::Passed() : deadline)) {
    delete port;
    return;
  }
  KeepUntilReleased(port);
}
