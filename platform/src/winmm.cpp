// winmm: MIDI devices, input ports with a function callback, output ports.
//
// Each open input has a driver thread, and every callback of that input runs
// on it, as with the system's MIDI service: MIM_OPEN when the port opens,
// MIM_DATA for each short message, MIM_LONGDATA for each receive buffer that
// comes back (full, ended by F7, or returned by midiInReset with nothing
// recorded), MIM_CLOSE when it closes. The callbacks run without any of the
// stand-in's locks held, since they call back into midiInAddBuffer.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "internal.h"
#include "standin.h"

// The program's function callback, as midiInOpen is given it.
typedef void(CALLBACK* MIDIINPROC)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

namespace {

struct Device {
  std::string name;
  bool busy = false;
  bool open = false;
};

// Runs tasks one at a time on a thread of its own; Run() waits for each.
class DriverThread {
 public:
  DriverThread() : worker([this] { Loop(); }) {}
  ~DriverThread() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    worker.join();
  }

  void Run(std::function<void()> task) {
    std::unique_lock<std::mutex> lock(mutex);
    const unsigned long ticket = ++submitted;
    tasks.push_back(std::move(task));
    changed.notify_all();
    changed.wait(lock, [&] { return finished >= ticket; });
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stopping || !tasks.empty(); });
      if (tasks.empty()) return;
      std::function<void()> task = std::move(tasks.front());
      tasks.pop_front();
      lock.unlock();
      task();
      lock.lock();
      ++finished;
      changed.notify_all();
    }
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> tasks;
  unsigned long submitted = 0;
  unsigned long finished = 0;
  bool stopping = false;
  std::thread worker;
};

}  // namespace

struct StandInMidiIn {
  std::size_t device = 0;
  MIDIINPROC callback = nullptr;
  DWORD_PTR instance = 0;
  bool open = true;
  bool started = false;
  std::vector<MIDIHDR*> queued;  // a vector: popping the front allocates nothing
  std::unique_ptr<DriverThread> driver;
};

struct StandInMidiOut {
  std::size_t device = 0;
  bool open = true;
  std::vector<MIDIHDR*> pending;
};

namespace {

// One lock for device lists, handles and queues. Never held while a callback
// runs or while waiting for a driver thread.
std::mutex midiMutex;
std::vector<Device> inputs;
std::vector<Device> outputs;
// Handles live until Reset, so a call on a closed handle is answered with
// MMSYSERR_INVALHANDLE instead of touching freed memory.
std::vector<std::unique_ptr<StandInMidiIn>> inHandles;
std::vector<std::unique_ptr<StandInMidiOut>> outHandles;
bool outputHoldsLongMessages = false;

constexpr std::uint8_t kSysExEnd = 0xF7;

bool ValidLocked(HMIDIIN handle) {
  for (const auto& owned : inHandles) {
    if (owned.get() == handle) return handle->open;
  }
  return false;
}

bool ValidLocked(HMIDIOUT handle) {
  for (const auto& owned : outHandles) {
    if (owned.get() == handle) return handle->open;
  }
  return false;
}

void Call(HMIDIIN handle, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  handle->callback(handle, message, handle->instance, param1, param2);
}

// Takes the front buffer off the queue and marks it returned.
MIDIHDR* ReturnFrontLocked(HMIDIIN handle) {
  MIDIHDR* header = handle->queued.front();
  handle->queued.erase(handle->queued.begin());
  header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(MHDR_INQUEUE)) | MHDR_DONE;
  return header;
}

// On the driver thread: stores one byte of a system-exclusive transmission
// and hands back the buffer when it is full or the byte is F7. A byte that
// finds no queued buffer is lost.
void ReceiveSysExByte(HMIDIIN handle, std::uint8_t byte) {
  MIDIHDR* completed = nullptr;
  {
    std::lock_guard<std::mutex> lock(midiMutex);
    if (handle->queued.empty()) return;
    MIDIHDR* header = handle->queued.front();
    header->lpData[header->dwBytesRecorded++] = static_cast<char>(byte);
    if (byte == kSysExEnd || header->dwBytesRecorded == header->dwBufferLength) {
      completed = ReturnFrontLocked(handle);
    }
  }
  if (completed != nullptr) Call(handle, MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(completed), 0);
}

DriverThread* DriverOf(HMIDIIN handle) {
  std::lock_guard<std::mutex> lock(midiMutex);
  return ValidLocked(handle) ? handle->driver.get() : nullptr;
}

struct ErrorText {
  MMRESULT code;
  const char* text;
};
constexpr ErrorText kErrorTexts[] = {
    {MMSYSERR_NOERROR, "The specified command was carried out."},
    {MMSYSERR_ERROR, "Undefined external error."},
    {MMSYSERR_BADDEVICEID, "A device ID has been used that is out of range for your system."},
    {MMSYSERR_ALLOCATED,
     "The specified device is already in use.  Wait until it is free, and then try again."},
    {MMSYSERR_INVALHANDLE, "The specified device handle is invalid."},
    {MMSYSERR_INVALFLAG, "An invalid flag was passed to a system function."},
    {MMSYSERR_INVALPARAM, "An invalid parameter was passed to a system function."},
    {MIDIERR_UNPREPARED, "The header is not prepared.  Use the Prepare function to prepare the header, and then try again."},
    {MIDIERR_STILLPLAYING, "Cannot perform this operation while media data is still playing.  Reset the device, or wait until the data is finished playing."},
};

MMRESULT ErrorTextFor(MMRESULT error, LPSTR text, UINT size) {
  if (text == nullptr || size == 0) return MMSYSERR_INVALPARAM;
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code != error) continue;
    const std::size_t length = std::min<std::size_t>(std::strlen(entry.text), size - 1);
    std::memcpy(text, entry.text, length);
    text[length] = '\0';
    return MMSYSERR_NOERROR;
  }
  text[0] = '\0';
  return MMSYSERR_INVALPARAM;
}

bool HeaderUsable(LPMIDIHDR header, UINT size) {
  return header != nullptr && size >= sizeof(MIDIHDR) && header->lpData != nullptr &&
         header->dwBufferLength > 0;
}

}  // namespace

namespace standin {

void AppendMidiErrorTexts(std::vector<std::string>& texts) {
  for (const ErrorText& entry : kErrorTexts) texts.push_back(entry.text);
}

void AddMidiIn(const std::string& name, bool busy) {
  std::lock_guard<std::mutex> lock(midiMutex);
  inputs.push_back(Device{name, busy, false});
}

void AddMidiOut(const std::string& name, bool busy) {
  std::lock_guard<std::mutex> lock(midiMutex);
  outputs.push_back(Device{name, busy, false});
}

std::string MidiInName(HMIDIIN handle) {
  std::lock_guard<std::mutex> lock(midiMutex);
  return ValidLocked(handle) ? inputs[handle->device].name : std::string();
}

HMIDIIN OpenMidiIn(const std::string& name) {
  std::lock_guard<std::mutex> lock(midiMutex);
  for (const auto& handle : inHandles) {
    if (handle->open && inputs[handle->device].name == name) return handle.get();
  }
  return nullptr;
}

void DeliverMidi(HMIDIIN handle, const std::vector<std::uint8_t>& bytes) {
  DriverThread* driver = DriverOf(handle);
  if (driver == nullptr || bytes.empty()) return;
  driver->Run([handle, bytes] {
    {
      std::lock_guard<std::mutex> lock(midiMutex);
      if (!handle->started) return;
    }
    if (bytes[0] == 0xF0) {
      for (std::uint8_t byte : bytes) ReceiveSysExByte(handle, byte);
      return;
    }
    DWORD packed = 0;
    for (std::size_t i = 0; i < 3 && i < bytes.size(); ++i) packed |= static_cast<DWORD>(bytes[i]) << (8 * i);
    Call(handle, MIM_DATA, packed, 0);
  });
}

void DeliverEvent(HMIDIIN handle, UINT code) {
  DriverThread* driver = DriverOf(handle);
  if (driver == nullptr) return;
  driver->Run([handle, code] { Call(handle, code, 0, 0); });
}

MIDIHDR* TakeQueuedBuffer(HMIDIIN handle) {
  std::lock_guard<std::mutex> lock(midiMutex);
  if (!ValidLocked(handle) || handle->queued.empty()) return nullptr;
  MIDIHDR* header = handle->queued.front();
  handle->queued.erase(handle->queued.begin());
  header->dwFlags &= ~static_cast<DWORD>(MHDR_INQUEUE);
  return header;
}

std::size_t QueuedBufferCount(HMIDIIN handle) {
  std::lock_guard<std::mutex> lock(midiMutex);
  return ValidLocked(handle) ? handle->queued.size() : 0;
}

std::size_t OpenPortCount() {
  std::lock_guard<std::mutex> lock(midiMutex);
  std::size_t count = 0;
  for (const auto& handle : inHandles) count += handle->open ? 1 : 0;
  for (const auto& handle : outHandles) count += handle->open ? 1 : 0;
  return count;
}

void SetOutputHoldsLongMessages(bool hold) {
  std::lock_guard<std::mutex> lock(midiMutex);
  outputHoldsLongMessages = hold;
}

void CompletePendingOutput() {
  std::lock_guard<std::mutex> lock(midiMutex);
  for (const auto& handle : outHandles) {
    for (MIDIHDR* header : handle->pending) {
      header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(MHDR_INQUEUE)) | MHDR_DONE;
    }
    handle->pending.clear();
  }
}

namespace detail {
void ResetWinmm() {
  std::vector<std::unique_ptr<StandInMidiIn>> closing;
  {
    std::lock_guard<std::mutex> lock(midiMutex);
    closing.swap(inHandles);
    outHandles.clear();
    inputs.clear();
    outputs.clear();
    outputHoldsLongMessages = false;
  }
  closing.clear();  // joins any driver thread a test left running
}
}  // namespace detail
}  // namespace standin

UINT midiInGetNumDevs() {
  std::lock_guard<std::mutex> lock(midiMutex);
  return static_cast<UINT>(inputs.size());
}

UINT midiOutGetNumDevs() {
  std::lock_guard<std::mutex> lock(midiMutex);
  return static_cast<UINT>(outputs.size());
}

MMRESULT midiInGetDevCapsA(UINT_PTR device, MIDIINCAPSA* caps, UINT size) {
  std::lock_guard<std::mutex> lock(midiMutex);
  if (device >= inputs.size()) return MMSYSERR_BADDEVICEID;
  if (caps == nullptr || size < sizeof(MIDIINCAPSA)) return MMSYSERR_INVALPARAM;
  *caps = MIDIINCAPSA{};
  std::strncpy(caps->szPname, inputs[device].name.c_str(), MAXPNAMELEN - 1);
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutGetDevCapsA(UINT_PTR device, MIDIOUTCAPSA* caps, UINT size) {
  std::lock_guard<std::mutex> lock(midiMutex);
  if (device >= outputs.size()) return MMSYSERR_BADDEVICEID;
  if (caps == nullptr || size < sizeof(MIDIOUTCAPSA)) return MMSYSERR_INVALPARAM;
  *caps = MIDIOUTCAPSA{};
  std::strncpy(caps->szPname, outputs[device].name.c_str(), MAXPNAMELEN - 1);
  return MMSYSERR_NOERROR;
}

MMRESULT midiInOpen(LPHMIDIIN result, UINT device, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags) {
  if (result == nullptr) return MMSYSERR_INVALPARAM;
  if ((flags & 0x00070000) != CALLBACK_FUNCTION || callback == 0) return MMSYSERR_INVALFLAG;
  HMIDIIN handle = nullptr;
  std::string name;
  {
    std::lock_guard<std::mutex> lock(midiMutex);
    if (device >= inputs.size()) return MMSYSERR_BADDEVICEID;
    if (inputs[device].busy || inputs[device].open) return MMSYSERR_ALLOCATED;
    inputs[device].open = true;
    inHandles.push_back(std::make_unique<StandInMidiIn>());
    handle = inHandles.back().get();
    handle->device = device;
    handle->callback = reinterpret_cast<MIDIINPROC>(callback);
    handle->instance = instance;
    handle->driver = std::make_unique<DriverThread>();
    name = inputs[device].name;
  }
  standin::Trace("open in " + standin::Quote(name));
  *result = handle;
  handle->driver->Run([handle] { Call(handle, MIM_OPEN, 0, 0); });
  return MMSYSERR_NOERROR;
}

MMRESULT midiInPrepareHeader(HMIDIIN handle, LPMIDIHDR header, UINT size) {
  std::lock_guard<std::mutex> lock(midiMutex);
  if (!ValidLocked(handle)) return MMSYSERR_INVALHANDLE;
  if (!HeaderUsable(header, size)) return MMSYSERR_INVALPARAM;
  header->dwFlags |= MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT midiInUnprepareHeader(HMIDIIN handle, LPMIDIHDR header, UINT size) {
  std::lock_guard<std::mutex> lock(midiMutex);
  if (!ValidLocked(handle)) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || size < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwFlags &= ~static_cast<DWORD>(MHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT midiInAddBuffer(HMIDIIN handle, LPMIDIHDR header, UINT size) {
  std::lock_guard<std::mutex> lock(midiMutex);
  if (!ValidLocked(handle)) return MMSYSERR_INVALHANDLE;
  if (!HeaderUsable(header, size)) return MMSYSERR_INVALPARAM;
  if ((header->dwFlags & MHDR_PREPARED) == 0) return MIDIERR_UNPREPARED;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwBytesRecorded = 0;
  header->dwFlags = (header->dwFlags | MHDR_INQUEUE) & ~static_cast<DWORD>(MHDR_DONE);
  handle->queued.push_back(header);
  return MMSYSERR_NOERROR;
}

MMRESULT midiInStart(HMIDIIN handle) {
  std::lock_guard<std::mutex> lock(midiMutex);
  if (!ValidLocked(handle)) return MMSYSERR_INVALHANDLE;
  handle->started = true;
  return MMSYSERR_NOERROR;
}

MMRESULT midiInStop(HMIDIIN handle) {
  std::lock_guard<std::mutex> lock(midiMutex);
  if (!ValidLocked(handle)) return MMSYSERR_INVALHANDLE;
  handle->started = false;
  return MMSYSERR_NOERROR;
}

MMRESULT midiInReset(HMIDIIN handle) {
  DriverThread* driver = DriverOf(handle);
  if (driver == nullptr) return MMSYSERR_INVALHANDLE;
  // Every queued buffer comes back marked done, with nothing recorded.
  driver->Run([handle] {
    for (;;) {
      MIDIHDR* header = nullptr;
      {
        std::lock_guard<std::mutex> lock(midiMutex);
        handle->started = false;
        if (handle->queued.empty()) return;
        header = ReturnFrontLocked(handle);
        header->dwBytesRecorded = 0;
      }
      Call(handle, MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(header), 0);
    }
  });
  return MMSYSERR_NOERROR;
}

MMRESULT midiInClose(HMIDIIN handle) {
  std::unique_ptr<DriverThread> driver;
  std::string name;
  {
    std::lock_guard<std::mutex> lock(midiMutex);
    if (!ValidLocked(handle)) return MMSYSERR_INVALHANDLE;
    if (!handle->queued.empty()) return MIDIERR_STILLPLAYING;
  }
  DriverOf(handle)->Run([handle] { Call(handle, MIM_CLOSE, 0, 0); });
  {
    std::lock_guard<std::mutex> lock(midiMutex);
    handle->open = false;
    handle->started = false;
    inputs[handle->device].open = false;
    name = inputs[handle->device].name;
    driver = std::move(handle->driver);
  }
  driver.reset();
  standin::Trace("close in " + standin::Quote(name));
  return MMSYSERR_NOERROR;
}

MMRESULT midiInGetErrorTextA(MMRESULT error, LPSTR text, UINT size) {
  return ErrorTextFor(error, text, size);
}

MMRESULT midiOutOpen(LPHMIDIOUT result, UINT device, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags) {
  (void)callback;
  (void)instance;
  if (result == nullptr) return MMSYSERR_INVALPARAM;
  if ((flags & 0x00070000) != CALLBACK_NULL) return MMSYSERR_INVALFLAG;
  std::string name;
  {
    std::lock_guard<std::mutex> lock(midiMutex);
    if (device >= outputs.size()) return MMSYSERR_BADDEVICEID;
    if (outputs[device].busy || outputs[device].open) return MMSYSERR_ALLOCATED;
    outputs[device].open = true;
    outHandles.push_back(std::make_unique<StandInMidiOut>());
    outHandles.back()->device = device;
    *result = outHandles.back().get();
    name = outputs[device].name;
  }
  standin::Trace("open out " + standin::Quote(name));
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message) {
  std::string name;
  {
    std::lock_guard<std::mutex> lock(midiMutex);
    if (!ValidLocked(handle)) return MMSYSERR_INVALHANDLE;
    if (!standin::TraceEnabled()) return MMSYSERR_NOERROR;
    name = outputs[handle->device].name;
  }
  const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(message & 0xFF),
                                 static_cast<std::uint8_t>((message >> 8) & 0xFF),
                                 static_cast<std::uint8_t>((message >> 16) & 0xFF)};
  standin::Trace("out " + standin::Quote(name) + " " + standin::Hex(bytes, 3));
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size) {
  std::lock_guard<std::mutex> lock(midiMutex);
  if (!ValidLocked(handle)) return MMSYSERR_INVALHANDLE;
  if (!HeaderUsable(header, size)) return MMSYSERR_INVALPARAM;
  header->dwFlags |= MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size) {
  std::lock_guard<std::mutex> lock(midiMutex);
  if (!ValidLocked(handle)) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || size < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwFlags &= ~static_cast<DWORD>(MHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, LPMIDIHDR header, UINT size) {
  std::string line;
  {
    std::lock_guard<std::mutex> lock(midiMutex);
    if (!ValidLocked(handle)) return MMSYSERR_INVALHANDLE;
    if (!HeaderUsable(header, size)) return MMSYSERR_INVALPARAM;
    if ((header->dwFlags & MHDR_PREPARED) == 0) return MIDIERR_UNPREPARED;
    if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
    if (standin::TraceEnabled()) {
      line = "out " + standin::Quote(outputs[handle->device].name) + " long " +
             standin::Hex(reinterpret_cast<const std::uint8_t*>(header->lpData), header->dwBufferLength);
    }
    header->dwFlags &= ~static_cast<DWORD>(MHDR_DONE);
    if (outputHoldsLongMessages) {
      header->dwFlags |= MHDR_INQUEUE;
      handle->pending.push_back(header);
    } else {
      header->dwFlags |= MHDR_DONE;
    }
  }
  if (!line.empty()) standin::Trace(line);
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset(HMIDIOUT handle) {
  std::lock_guard<std::mutex> lock(midiMutex);
  if (!ValidLocked(handle)) return MMSYSERR_INVALHANDLE;
  for (MIDIHDR* header : handle->pending) {
    header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(MHDR_INQUEUE)) | MHDR_DONE;
  }
  handle->pending.clear();
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT handle) {
  std::string name;
  {
    std::lock_guard<std::mutex> lock(midiMutex);
    if (!ValidLocked(handle)) return MMSYSERR_INVALHANDLE;
    if (!handle->pending.empty()) return MIDIERR_STILLPLAYING;
    handle->open = false;
    outputs[handle->device].open = false;
    name = outputs[handle->device].name;
  }
  standin::Trace("close out " + standin::Quote(name));
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutGetErrorTextA(MMRESULT error, LPSTR text, UINT size) {
  return ErrorTextFor(error, text, size);
}
