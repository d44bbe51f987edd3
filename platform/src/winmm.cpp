// winmm: MIDI devices, input ports with a function callback, output ports
// without a callback or with an event.
//
// Each open input has two threads, as a real driver and the system's MIDI
// service do. The device side receives bytes on the device's own schedule
// and fills the queued receive buffers; a byte that finds no queued buffer
// is lost. The callback side calls the program's callback one event at a
// time: MIM_OPEN when the port opens, MIM_DATA for each short message,
// MIM_LONGDATA for each receive buffer that comes back (full, ended by F7,
// or returned by midiInReset with nothing recorded), MIM_CLOSE when it
// closes. The device keeps receiving while a callback runs.
//
// Every port has a lock of its own and no lock is held while the program is
// called: nothing in the stand-in orders two ports' callbacks or the
// program's calls on different ports, so ThreadSanitizer sees what Windows
// would let race.
//
// A `din` device carries 31,250 bits a second: an output's long message is
// done 320 µs per byte after the previous one, and an input's bytes arrive
// no faster. An unplugged device delivers nothing and answers every call
// with MMSYSERR_NODRIVER, except midiInClose, which answers
// MIDIERR_STILLPLAYING while a buffer is queued. It also leaves its kind's
// list, so the devices after it move down one number, as Windows numbers
// them; plugged in again, it is a new device at the end of the list, and
// ports still open on the old one stay dead.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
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

// Measurements only: sees every short message an output sends, as it sends it.
std::atomic<standin::ShortMessageObserver> shortMessageObserver{nullptr};

// System-exclusive bytes that reached a receiving input and found no queued
// buffer, since the last reset: a run that lost input says so.
std::atomic<std::uint64_t> lostInputBytes{0};

using Clock = std::chrono::steady_clock;
constexpr auto kDinByteTime = std::chrono::microseconds(320);
constexpr std::uint8_t kSysExStart = 0xF0;
constexpr std::uint8_t kSysExEnd = 0xF7;

enum SlotState : int { kFree, kOpen, kClosed };

struct Device {
  std::string name;
  bool busy = false;
  bool din = false;
  std::atomic<bool> open{false};
  std::atomic<bool> unplugged{false};
};

struct InputEvent {
  UINT message;
  DWORD_PTR param1;
  DWORD_PTR param2;
};

// Bytes that reach the device at a moment of its own. A patient arrival
// (a scenario's single `daw HEX`, which takes no time) lets the callbacks
// catch up before a byte finds no buffer, so its outcome does not depend on
// thread timing; a burst's bytes come on the device's schedule and are lost.
struct Arrival {
  Clock::time_point due;
  std::vector<std::uint8_t> bytes;
  bool patient;
};

struct PendingOutput {
  MIDIHDR* header;
  bool paced;  // counts as in flight until done
};

}  // namespace

struct StandInMidiIn {
  // A port the program never managed to close still has its threads when
  // the process ends.
  ~StandInMidiIn();
  std::atomic<int> state{kFree};
  Device* device = nullptr;
  MIDIINPROC callback = nullptr;
  DWORD_PTR instance = 0;

  std::mutex mutex;  // everything below
  std::condition_variable changed;
  bool started = false;
  bool stopping = false;
  std::vector<MIDIHDR*> queued;  // a vector: popping the front allocates nothing
  std::deque<Arrival> arrivals;
  std::deque<InputEvent> events;
  std::uint64_t arrivalsQueued = 0, arrivalsDone = 0;
  std::uint64_t eventsQueued = 0, eventsDone = 0;
  std::thread deviceSide;
  std::thread callbackSide;

  // Not under the lock: the simulator reads these without it.
  standin::detail::Activity deviceWork;
  standin::detail::ThreadMark callbackMark;
};

struct StandInMidiOut {
  ~StandInMidiOut();
  std::atomic<int> state{kFree};
  Device* device = nullptr;
  HANDLE event = nullptr;  // CALLBACK_EVENT's, or null

  std::mutex mutex;  // everything below
  std::condition_variable changed;
  bool stopping = false;
  std::deque<PendingOutput> pending;
  std::thread deviceSide;  // din devices only

  standin::detail::Activity inFlight;
};

namespace {

// Ports come from fixed pools, so any handle can be checked without a lock
// shared by all ports; slots are not reused before Reset, so a closed
// handle is answered with MMSYSERR_INVALHANDLE.
constexpr std::size_t kPortSlots = 4096;
StandInMidiIn inPool[kPortSlots];
StandInMidiOut outPool[kPortSlots];
std::atomic<std::size_t> inUsed{0};
std::atomic<std::size_t> outUsed{0};

// The device lists, in the order of their numbers, read when ports open
// and close. A device that leaves its list is kept in gone, since ports
// opened on it still refer to it. Known is every device the scenario knows,
// plugged in or not, so that plugging one in again makes it as it was.
struct KnownDevice {
  std::string name;
  bool input;
  bool busy;
  bool din;
};
std::mutex devicesMutex;
std::vector<std::unique_ptr<Device>> inputs;
std::vector<std::unique_ptr<Device>> outputs;
std::vector<std::unique_ptr<Device>> gone;
std::vector<KnownDevice> known;
std::atomic<bool> outputHoldsLongMessages{false};

// Calls made to fail by FailMidiCalls: how many more, and with what.
struct Failure {
  const char* function;
  std::atomic<int> remaining{0};
  std::atomic<MMRESULT> code{MMSYSERR_ERROR};
};
Failure failures[] = {{"midiOutShortMsg"}, {"midiOutLongMsg"}, {"midiOutPrepareHeader"}, {"midiInAddBuffer"},
                      {"midiInOpen"},      {"midiOutOpen"},           {"midiInStart"}};

// MMSYSERR_NOERROR unless FailMidiCalls asked this call to fail.
MMRESULT InjectedFailure(const char* function) {
  for (Failure& failure : failures) {
    if (std::strcmp(failure.function, function) != 0) continue;
    int remaining = failure.remaining.load(std::memory_order_relaxed);
    while (remaining > 0) {
      if (failure.remaining.compare_exchange_weak(remaining, remaining - 1, std::memory_order_relaxed)) {
        return failure.code.load(std::memory_order_relaxed);
      }
    }
  }
  return MMSYSERR_NOERROR;
}

template <class Port>
bool InPool(const Port* handle, const Port* pool, std::size_t used) {
  const auto address = reinterpret_cast<std::uintptr_t>(handle);
  const auto begin = reinterpret_cast<std::uintptr_t>(pool);
  return address >= begin && address < begin + used * sizeof(Port) && (address - begin) % sizeof(Port) == 0;
}

// The port's lock, taken only when the handle is an open port.
template <class Port>
std::unique_lock<std::mutex> LockOpen(Port* handle, const Port* pool, const std::atomic<std::size_t>& used) {
  if (!InPool(handle, pool, used.load(std::memory_order_acquire))) return {};
  std::unique_lock<std::mutex> lock(handle->mutex);
  if (handle->state.load(std::memory_order_relaxed) != kOpen) return {};
  return lock;
}

std::unique_lock<std::mutex> Lock(HMIDIIN handle) { return LockOpen(handle, inPool, inUsed); }
std::unique_lock<std::mutex> Lock(HMIDIOUT handle) { return LockOpen(handle, outPool, outUsed); }

bool Unplugged(const Device* device) { return device->unplugged.load(std::memory_order_acquire); }

// A program may poll the flags from its own thread while the device marks
// them, as Windows' drivers do: the store is atomic.
void MarkDone(MIDIHDR* header) {
  const DWORD flags = __atomic_load_n(&header->dwFlags, __ATOMIC_RELAXED);
  __atomic_store_n(&header->dwFlags, (flags & ~static_cast<DWORD>(MHDR_INQUEUE)) | MHDR_DONE, __ATOMIC_RELEASE);
}

// --- Inputs -------------------------------------------------------------------

// With the port's lock: hands one event to the callback side.
std::uint64_t QueueEventLocked(HMIDIIN handle, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  handle->callbackMark.activity.Begin();
  handle->events.push_back(InputEvent{message, param1, param2});
  handle->changed.notify_all();
  return ++handle->eventsQueued;
}

// With the port's lock: takes the front buffer off the queue and hands it
// back to the program.
void ReturnFrontLocked(HMIDIIN handle) {
  MIDIHDR* header = handle->queued.front();
  handle->queued.erase(handle->queued.begin());
  MarkDone(header);
  QueueEventLocked(handle, MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(header), 0);
}

bool Receiving(HMIDIIN handle) { return handle->started && !handle->stopping && !Unplugged(handle->device); }

// Until every callback so far has returned or one stands in a box.
void WaitForCallbacks(HMIDIIN handle, std::unique_lock<std::mutex>& lock) {
  while (handle->eventsDone < handle->eventsQueued && !handle->stopping) {
    if (handle->callbackMark.boxes.load(std::memory_order_acquire) > 0) return;
    handle->changed.wait_for(lock, std::chrono::milliseconds(1));
  }
}

// With the port's lock: one byte of a system-exclusive transmission. A byte
// that finds no queued buffer is lost, as with a real driver.
void ReceiveSysExByteLocked(HMIDIIN handle, std::unique_lock<std::mutex>& lock, std::uint8_t byte, bool patient) {
  if (handle->queued.empty() && patient) WaitForCallbacks(handle, lock);
  if (!Receiving(handle)) return;
  if (handle->queued.empty()) {
    lostInputBytes.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  MIDIHDR* header = handle->queued.front();
  header->lpData[header->dwBytesRecorded++] = static_cast<char>(byte);
  if (byte == kSysExEnd || header->dwBytesRecorded == header->dwBufferLength) ReturnFrontLocked(handle);
}

// The device side's handling of one arrival; paced per byte on a din cable.
void Receive(HMIDIIN handle, std::unique_lock<std::mutex>& lock, const Arrival& arrival) {
  Clock::time_point next = arrival.due;
  const bool din = handle->device->din;
  const bool sysEx = arrival.bytes[0] == kSysExStart;
  DWORD packed = 0;
  for (std::size_t i = 0; i < arrival.bytes.size(); ++i) {
    if (din) {
      next += kDinByteTime;
      lock.unlock();
      std::this_thread::sleep_until(next);
      lock.lock();
    }
    if (!Receiving(handle)) return;
    if (sysEx) {
      ReceiveSysExByteLocked(handle, lock, arrival.bytes[i], arrival.patient);
    } else if (i < 3) {
      packed |= static_cast<DWORD>(arrival.bytes[i]) << (8 * i);
    }
  }
  if (!sysEx && Receiving(handle)) QueueEventLocked(handle, MIM_DATA, packed, 0);
}

void DeviceSide(HMIDIIN handle) {
  std::unique_lock<std::mutex> lock(handle->mutex);
  for (;;) {
    handle->changed.wait(lock, [&] { return handle->stopping || !handle->arrivals.empty(); });
    if (handle->arrivals.empty()) return;
    const Arrival arrival = handle->arrivals.front();
    if (!handle->stopping) {
      lock.unlock();
      std::this_thread::sleep_until(arrival.due);
      lock.lock();
      Receive(handle, lock, arrival);
    }
    handle->arrivals.pop_front();
    ++handle->arrivalsDone;
    handle->deviceWork.End();
    handle->changed.notify_all();
  }
}

void CallbackSide(HMIDIIN handle) {
  standin::detail::SetCurrentThreadMark(&handle->callbackMark);
  std::unique_lock<std::mutex> lock(handle->mutex);
  for (;;) {
    handle->changed.wait(lock, [&] { return handle->stopping || !handle->events.empty(); });
    if (handle->events.empty()) return;
    const InputEvent event = handle->events.front();
    handle->events.pop_front();
    lock.unlock();
    handle->callback(handle, event.message, handle->instance, event.param1, event.param2);
    lock.lock();
    ++handle->eventsDone;
    handle->callbackMark.activity.End();
    handle->changed.notify_all();
  }
}

// Until the callback side has handled event number ticket, or its callback
// stands in a message box (it may wait there for a long time).
void WaitForEvents(HMIDIIN handle, std::unique_lock<std::mutex>& lock, std::uint64_t ticket) {
  while (handle->eventsDone < ticket) {
    if (handle->callbackMark.boxes.load(std::memory_order_acquire) > 0) return;
    handle->changed.wait_for(lock, std::chrono::milliseconds(1));
  }
}

// Until the device side has taken every arrival so far.
void WaitForArrivals(HMIDIIN handle, std::unique_lock<std::mutex>& lock) {
  const std::uint64_t ticket = handle->arrivalsQueued;
  handle->changed.wait(lock, [&] { return handle->arrivalsDone >= ticket; });
}

void QueueArrivalLocked(HMIDIIN handle, Clock::time_point due, const std::vector<std::uint8_t>& bytes,
                        bool patient) {
  handle->deviceWork.Begin();
  handle->arrivals.push_back(Arrival{due, bytes, patient});
  ++handle->arrivalsQueued;
  handle->changed.notify_all();
}

void StopThreads(HMIDIIN handle) {
  {
    std::lock_guard<std::mutex> lock(handle->mutex);
    handle->stopping = true;
    handle->changed.notify_all();
  }
  if (handle->deviceSide.joinable()) handle->deviceSide.join();
  if (handle->callbackSide.joinable()) handle->callbackSide.join();
}

// --- Outputs ------------------------------------------------------------------

void SignalOutput(HMIDIOUT handle) {
  if (handle->event != nullptr) SetEvent(handle->event);
}

// With the port's lock: the front message is done. The event is set before
// the message stops counting as in flight, so whoever waits on it is busy
// before the simulator can see the output idle.
void CompleteFrontLocked(HMIDIOUT handle) {
  const PendingOutput done = handle->pending.front();
  handle->pending.pop_front();
  MarkDone(done.header);
  SignalOutput(handle);
  if (done.paced) handle->inFlight.End();
}

// A din device: one message after the other, 320 µs per byte. An unplugged
// device never finishes what it holds.
void OutputDeviceSide(HMIDIOUT handle) {
  std::unique_lock<std::mutex> lock(handle->mutex);
  Clock::time_point free = Clock::now();
  for (;;) {
    handle->changed.wait(lock, [&] {
      return handle->stopping || (!handle->pending.empty() && handle->pending.front().paced);
    });
    if (handle->stopping) return;
    MIDIHDR* header = handle->pending.front().header;
    free = std::max(free, Clock::now()) + kDinByteTime * header->dwBufferLength;
    handle->changed.wait_until(lock, free, [&] {
      return handle->stopping || handle->pending.empty() || handle->pending.front().header != header;
    });
    if (handle->stopping) return;
    if (Unplugged(handle->device)) {
      handle->changed.wait(lock, [&] { return handle->stopping; });
      return;
    }
    if (!handle->pending.empty() && handle->pending.front().header == header) CompleteFrontLocked(handle);
  }
}

void StopThreads(HMIDIOUT handle) {
  {
    std::lock_guard<std::mutex> lock(handle->mutex);
    handle->stopping = true;
    handle->changed.notify_all();
  }
  if (handle->deviceSide.joinable()) handle->deviceSide.join();
}

}  // namespace

StandInMidiIn::~StandInMidiIn() { StopThreads(this); }
StandInMidiOut::~StandInMidiOut() { StopThreads(this); }

namespace {

// --- Shared -------------------------------------------------------------------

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
    {MMSYSERR_NODRIVER, "There is no driver installed on your system."},
    {MMSYSERR_NOMEM, "There is not enough memory available for this task.  Quit one or more applications to increase available memory, and then try again."},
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

MMRESULT PrepareHeader(LPMIDIHDR header, UINT size) {
  if (!HeaderUsable(header, size)) return MMSYSERR_INVALPARAM;
  header->dwFlags |= MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT UnprepareHeader(LPMIDIHDR header, UINT size) {
  if (header == nullptr || size < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwFlags &= ~static_cast<DWORD>(MHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

std::size_t CountNamed(const std::vector<std::unique_ptr<Device>>& list, const std::string& name) {
  std::size_t count = 0;
  for (const auto& device : list) count += device->name == name ? 1 : 0;
  return count;
}

// With the devices' lock: the first listed device named name leaves its
// list; false when none is listed.
bool UnlistLocked(std::vector<std::unique_ptr<Device>>& list, const std::string& name) {
  for (auto device = list.begin(); device != list.end(); ++device) {
    if ((*device)->name != name) continue;
    (*device)->unplugged.store(true, std::memory_order_release);
    gone.push_back(std::move(*device));
    list.erase(device);
    return true;
  }
  return false;
}

// With the devices' lock: a new device at the end of its list.
void ListLocked(const KnownDevice& device) {
  auto& list = device.input ? inputs : outputs;
  list.push_back(std::make_unique<Device>());
  list.back()->name = device.name;
  list.back()->busy = device.busy;
  list.back()->din = device.din;
}

void AddDevice(const KnownDevice& device, bool absent) {
  std::lock_guard<std::mutex> lock(devicesMutex);
  known.push_back(device);
  if (!absent) ListLocked(device);
}

// Claims the device for a new port: MMSYSERR_NOERROR or why not.
MMRESULT ClaimDevice(std::vector<std::unique_ptr<Device>>& list, UINT index, Device** claimed) {
  std::lock_guard<std::mutex> lock(devicesMutex);
  if (index >= list.size()) return MMSYSERR_BADDEVICEID;
  Device* device = list[index].get();
  if (Unplugged(device)) return MMSYSERR_NODRIVER;
  if (device->busy || device->open.load()) return MMSYSERR_ALLOCATED;
  const MMRESULT failure = InjectedFailure(&list == &inputs ? "midiInOpen" : "midiOutOpen");
  if (failure != MMSYSERR_NOERROR) return failure;
  device->open.store(true);
  *claimed = device;
  return MMSYSERR_NOERROR;
}

void ReleaseDevice(Device* device) {
  std::lock_guard<std::mutex> lock(devicesMutex);
  device->open.store(false);
}

template <class Port>
Port* NewSlot(Port* pool, std::atomic<std::size_t>& used) {
  static std::mutex slotsMutex;  // opening only
  std::lock_guard<std::mutex> lock(slotsMutex);
  const std::size_t index = used.load();
  if (index == kPortSlots) return nullptr;
  used.store(index + 1, std::memory_order_release);
  return &pool[index];
}

void ResetInput(StandInMidiIn& port) {
  StopThreads(&port);
  std::lock_guard<std::mutex> lock(port.mutex);
  port.state.store(kFree);
  port.device = nullptr;
  port.callback = nullptr;
  port.started = false;
  port.stopping = false;
  port.queued.clear();
  port.arrivals.clear();
  port.events.clear();
  port.arrivalsQueued = port.arrivalsDone = port.eventsQueued = port.eventsDone = 0;
}

void ResetOutput(StandInMidiOut& port) {
  StopThreads(&port);
  std::lock_guard<std::mutex> lock(port.mutex);
  port.state.store(kFree);
  port.device = nullptr;
  port.event = nullptr;
  port.stopping = false;
  port.pending.clear();
}

// Activities keep counting across Reset; a port reused after it must start
// idle, so the counts of whatever was left in flight are closed.
void SettleActivities(StandInMidiIn& port) {
  std::uint64_t token = 0;
  while (!port.deviceWork.Idle(&token)) port.deviceWork.End();
  while (!port.callbackMark.activity.Idle(&token)) port.callbackMark.activity.End();
  port.callbackMark.boxes.store(0);
}

void SettleActivities(StandInMidiOut& port) {
  std::uint64_t token = 0;
  while (!port.inFlight.Idle(&token)) port.inFlight.End();
}

}  // namespace

namespace standin {

void AppendMidiErrorTexts(std::vector<std::string>& texts) {
  for (const ErrorText& entry : kErrorTexts) texts.push_back(entry.text);
}

std::uint64_t LostInputBytes() { return lostInputBytes.load(std::memory_order_relaxed); }

void AddMidiIn(const std::string& name, bool busy, bool din, bool absent) {
  AddDevice(KnownDevice{name, true, busy, din}, absent);
}

void AddMidiOut(const std::string& name, bool busy, bool din, bool absent) {
  AddDevice(KnownDevice{name, false, busy, din}, absent);
}

bool Unplug(const std::string& name) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(devicesMutex);
    for (auto* list : {&inputs, &outputs}) changed = UnlistLocked(*list, name) || changed;
  }
  if (!changed) return false;
  // Wake the ports' device sides, so an input drops what it still holds
  // for the program.
  for (std::size_t i = 0; i < inUsed.load(); ++i) {
    std::lock_guard<std::mutex> portLock(inPool[i].mutex);
    inPool[i].changed.notify_all();
  }
  detail::SendDeviceChange();
  return true;
}

bool Plug(const std::string& name) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(devicesMutex);
    // As many of each kind as the scenario knows by that name.
    for (const bool input : {true, false}) {
      std::size_t wanted = 0;
      const KnownDevice* kind = nullptr;
      for (const KnownDevice& device : known) {
        if (device.name != name || device.input != input) continue;
        ++wanted;
        kind = &device;
      }
      auto& list = input ? inputs : outputs;
      for (std::size_t listed = CountNamed(list, name); listed < wanted; ++listed) {
        ListLocked(*kind);
        changed = true;
      }
    }
  }
  if (changed) detail::SendDeviceChange();
  return changed;
}

void ReturnGoneBuffers() {
  for (std::size_t i = 0; i < inUsed.load(); ++i) {
    HMIDIIN handle = &inPool[i];
    auto lock = Lock(handle);
    if (!lock || !Unplugged(handle->device)) continue;
    while (!handle->queued.empty()) {
      handle->queued.front()->dwBytesRecorded = 0;
      ReturnFrontLocked(handle);
    }
  }
  for (std::size_t i = 0; i < outUsed.load(); ++i) {
    HMIDIOUT handle = &outPool[i];
    auto lock = Lock(handle);
    if (!lock || !Unplugged(handle->device)) continue;
    while (!handle->pending.empty()) CompleteFrontLocked(handle);
  }
}

void FailMidiCalls(const std::string& function, int count, MMRESULT code) {
  for (Failure& failure : failures) {
    if (function != failure.function) continue;
    failure.code.store(code, std::memory_order_relaxed);
    failure.remaining.store(count, std::memory_order_relaxed);
  }
}

std::string MidiInName(HMIDIIN handle) {
  auto lock = Lock(handle);
  return lock ? handle->device->name : std::string();
}

HMIDIIN OpenMidiIn(const std::string& name) {
  HMIDIIN dead = nullptr;
  for (std::size_t i = 0; i < inUsed.load(std::memory_order_acquire); ++i) {
    HMIDIIN handle = &inPool[i];
    auto lock = Lock(handle);
    if (!lock || handle->device->name != name) continue;
    // A port the program could not close on a device since unplugged is
    // still open; one on the device plugged in again is the one meant.
    if (!Unplugged(handle->device)) return handle;
    dead = handle;
  }
  return dead;
}

void DeliverMidi(HMIDIIN handle, const std::vector<std::uint8_t>& bytes) {
  auto lock = Lock(handle);
  if (!lock || bytes.empty()) return;
  QueueArrivalLocked(handle, Clock::now(), bytes, true);
  WaitForArrivals(handle, lock);
  WaitForEvents(handle, lock, handle->eventsQueued);
}

void SetShortMessageObserver(ShortMessageObserver observer) {
  shortMessageObserver.store(observer, std::memory_order_release);
}

void Burst(HMIDIIN handle, int count, unsigned gapMicroseconds, const std::vector<std::uint8_t>& bytes) {
  auto lock = Lock(handle);
  if (!lock || bytes.empty()) return;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    QueueArrivalLocked(handle, start + std::chrono::microseconds(static_cast<std::uint64_t>(gapMicroseconds) * i),
                       bytes, false);
  }
}

void Timeline(const std::vector<TimedMessage>& messages) {
  const Clock::time_point start = Clock::now();
  for (const TimedMessage& message : messages) {
    auto lock = Lock(message.input);
    if (!lock || message.bytes.empty()) continue;
    QueueArrivalLocked(message.input, start + std::chrono::microseconds(message.microseconds), message.bytes, false);
  }
}

void DeliverEvent(HMIDIIN handle, UINT code) {
  auto lock = Lock(handle);
  if (!lock) return;
  WaitForEvents(handle, lock, QueueEventLocked(handle, code, 0, 0));
}

MIDIHDR* TakeQueuedBuffer(HMIDIIN handle) {
  auto lock = Lock(handle);
  if (!lock || handle->queued.empty()) return nullptr;
  MIDIHDR* header = handle->queued.front();
  handle->queued.erase(handle->queued.begin());
  header->dwFlags &= ~static_cast<DWORD>(MHDR_INQUEUE);
  return header;
}

std::size_t QueuedBufferCount(HMIDIIN handle) {
  auto lock = Lock(handle);
  return lock ? handle->queued.size() : 0;
}

std::size_t OpenPortCount() {
  std::size_t count = 0;
  for (std::size_t i = 0; i < inUsed.load(); ++i) count += inPool[i].state.load() == kOpen ? 1 : 0;
  for (std::size_t i = 0; i < outUsed.load(); ++i) count += outPool[i].state.load() == kOpen ? 1 : 0;
  return count;
}

void SetOutputHoldsLongMessages(bool hold) { outputHoldsLongMessages.store(hold); }

void CompletePendingOutput() {
  for (std::size_t i = 0; i < outUsed.load(); ++i) {
    HMIDIOUT handle = &outPool[i];
    auto lock = Lock(handle);
    if (!lock) continue;
    while (!handle->pending.empty() && !handle->pending.front().paced) CompleteFrontLocked(handle);
  }
}

namespace detail {

void ScanWinmm(IdleScan& scan) {
  for (std::size_t i = 0; i < inUsed.load(std::memory_order_acquire); ++i) {
    StandInMidiIn& port = inPool[i];
    if (port.state.load(std::memory_order_acquire) != kOpen) continue;
    scan.Add(port.deviceWork);
    std::uint64_t token = 0;
    const bool idle = port.callbackMark.Idle(&token);
    scan.Add(idle, token);
  }
  for (std::size_t i = 0; i < outUsed.load(std::memory_order_acquire); ++i) {
    StandInMidiOut& port = outPool[i];
    if (port.state.load(std::memory_order_acquire) != kOpen) continue;
    // An unplugged device's messages never finish; nobody waits for them.
    if (port.device != nullptr && Unplugged(port.device)) continue;
    scan.Add(port.inFlight);
  }
}

void ResetWinmm() {
  const std::size_t usedIn = inUsed.exchange(0);
  const std::size_t usedOut = outUsed.exchange(0);
  for (std::size_t i = 0; i < usedIn; ++i) {
    ResetInput(inPool[i]);
    SettleActivities(inPool[i]);
  }
  for (std::size_t i = 0; i < usedOut; ++i) {
    ResetOutput(outPool[i]);
    SettleActivities(outPool[i]);
  }
  std::lock_guard<std::mutex> lock(devicesMutex);
  inputs.clear();
  outputs.clear();
  gone.clear();
  known.clear();
  outputHoldsLongMessages.store(false);
  for (Failure& failure : failures) failure.remaining.store(0);
  lostInputBytes.store(0);
}

}  // namespace detail
}  // namespace standin

UINT midiInGetNumDevs() {
  std::lock_guard<std::mutex> lock(devicesMutex);
  return static_cast<UINT>(inputs.size());
}

UINT midiOutGetNumDevs() {
  std::lock_guard<std::mutex> lock(devicesMutex);
  return static_cast<UINT>(outputs.size());
}

MMRESULT midiInGetDevCapsA(UINT_PTR device, MIDIINCAPSA* caps, UINT size) {
  std::lock_guard<std::mutex> lock(devicesMutex);
  if (device >= inputs.size()) return MMSYSERR_BADDEVICEID;
  if (caps == nullptr || size < sizeof(MIDIINCAPSA)) return MMSYSERR_INVALPARAM;
  *caps = MIDIINCAPSA{};
  std::strncpy(caps->szPname, inputs[device]->name.c_str(), MAXPNAMELEN - 1);
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutGetDevCapsA(UINT_PTR device, MIDIOUTCAPSA* caps, UINT size) {
  std::lock_guard<std::mutex> lock(devicesMutex);
  if (device >= outputs.size()) return MMSYSERR_BADDEVICEID;
  if (caps == nullptr || size < sizeof(MIDIOUTCAPSA)) return MMSYSERR_INVALPARAM;
  *caps = MIDIOUTCAPSA{};
  std::strncpy(caps->szPname, outputs[device]->name.c_str(), MAXPNAMELEN - 1);
  return MMSYSERR_NOERROR;
}

MMRESULT midiInOpen(LPHMIDIIN result, UINT index, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  if (result == nullptr) return MMSYSERR_INVALPARAM;
  if ((flags & 0x00070000) != CALLBACK_FUNCTION || callback == 0) return MMSYSERR_INVALFLAG;
  Device* device = nullptr;
  const MMRESULT claimed = ClaimDevice(inputs, index, &device);
  if (claimed != MMSYSERR_NOERROR) return claimed;
  HMIDIIN handle = NewSlot(inPool, inUsed);
  if (handle == nullptr) {
    ReleaseDevice(device);
    return MMSYSERR_NOMEM;
  }
  std::unique_lock<std::mutex> lock(handle->mutex);
  handle->device = device;
  handle->callback = reinterpret_cast<MIDIINPROC>(callback);
  handle->instance = instance;
  handle->deviceSide = std::thread(DeviceSide, handle);
  handle->callbackSide = std::thread(CallbackSide, handle);
  handle->state.store(kOpen, std::memory_order_release);
  standin::Trace("open in " + standin::Quote(device->name));
  *result = handle;
  WaitForEvents(handle, lock, QueueEventLocked(handle, MIM_OPEN, 0, 0));
  return MMSYSERR_NOERROR;
}

MMRESULT midiInPrepareHeader(HMIDIIN handle, LPMIDIHDR header, UINT size) {
  auto lock = Lock(handle);
  if (!lock) return MMSYSERR_INVALHANDLE;
  if (Unplugged(handle->device)) return MMSYSERR_NODRIVER;
  return PrepareHeader(header, size);
}

MMRESULT midiInUnprepareHeader(HMIDIIN handle, LPMIDIHDR header, UINT size) {
  auto lock = Lock(handle);
  if (!lock) return MMSYSERR_INVALHANDLE;
  if (Unplugged(handle->device)) return MMSYSERR_NODRIVER;
  return UnprepareHeader(header, size);
}

MMRESULT midiInAddBuffer(HMIDIIN handle, LPMIDIHDR header, UINT size) {
  auto lock = Lock(handle);
  if (!lock) return MMSYSERR_INVALHANDLE;
  if (Unplugged(handle->device)) return MMSYSERR_NODRIVER;
  const MMRESULT failure = InjectedFailure("midiInAddBuffer");
  if (failure != MMSYSERR_NOERROR) return failure;
  if (!HeaderUsable(header, size)) return MMSYSERR_INVALPARAM;
  if ((header->dwFlags & MHDR_PREPARED) == 0) return MIDIERR_UNPREPARED;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwBytesRecorded = 0;
  header->dwFlags = (header->dwFlags | MHDR_INQUEUE) & ~static_cast<DWORD>(MHDR_DONE);
  handle->queued.push_back(header);
  return MMSYSERR_NOERROR;
}

MMRESULT midiInStart(HMIDIIN handle) {
  auto lock = Lock(handle);
  if (!lock) return MMSYSERR_INVALHANDLE;
  if (Unplugged(handle->device)) return MMSYSERR_NODRIVER;
  const MMRESULT failure = InjectedFailure("midiInStart");
  if (failure != MMSYSERR_NOERROR) return failure;
  handle->started = true;
  return MMSYSERR_NOERROR;
}

MMRESULT midiInStop(HMIDIIN handle) {
  auto lock = Lock(handle);
  if (!lock) return MMSYSERR_INVALHANDLE;
  if (Unplugged(handle->device)) return MMSYSERR_NODRIVER;
  handle->started = false;
  return MMSYSERR_NOERROR;
}

// Every queued buffer comes back marked done, with nothing recorded; returns
// once the callbacks for them (and any before them) have returned.
MMRESULT midiInReset(HMIDIIN handle) {
  auto lock = Lock(handle);
  if (!lock) return MMSYSERR_INVALHANDLE;
  if (Unplugged(handle->device)) return MMSYSERR_NODRIVER;
  handle->started = false;
  while (!handle->queued.empty()) {
    handle->queued.front()->dwBytesRecorded = 0;
    ReturnFrontLocked(handle);
  }
  const std::uint64_t ticket = handle->eventsQueued;
  handle->changed.wait(lock, [&] { return handle->eventsDone >= ticket; });
  return MMSYSERR_NOERROR;
}

MMRESULT midiInClose(HMIDIIN handle) {
  auto lock = Lock(handle);
  if (!lock) return MMSYSERR_INVALHANDLE;
  if (!handle->queued.empty()) return MIDIERR_STILLPLAYING;
  const std::uint64_t ticket = QueueEventLocked(handle, MIM_CLOSE, 0, 0);
  handle->changed.wait(lock, [&] { return handle->eventsDone >= ticket; });
  handle->state.store(kClosed, std::memory_order_release);
  handle->started = false;
  lock.unlock();
  StopThreads(handle);
  SettleActivities(*handle);  // arrivals the device never delivered
  ReleaseDevice(handle->device);
  standin::Trace("close in " + standin::Quote(handle->device->name));
  return MMSYSERR_NOERROR;
}

MMRESULT midiInGetErrorTextA(MMRESULT error, LPSTR text, UINT size) { return ErrorTextFor(error, text, size); }

MMRESULT midiOutOpen(LPHMIDIOUT result, UINT index, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  (void)instance;
  if (result == nullptr) return MMSYSERR_INVALPARAM;
  const DWORD kind = flags & 0x00070000;
  if (kind != CALLBACK_NULL && kind != CALLBACK_EVENT) return MMSYSERR_INVALFLAG;
  if (kind == CALLBACK_EVENT && callback == 0) return MMSYSERR_INVALPARAM;
  Device* device = nullptr;
  const MMRESULT claimed = ClaimDevice(outputs, index, &device);
  if (claimed != MMSYSERR_NOERROR) return claimed;
  HMIDIOUT handle = NewSlot(outPool, outUsed);
  if (handle == nullptr) {
    ReleaseDevice(device);
    return MMSYSERR_NOMEM;
  }
  {
    std::lock_guard<std::mutex> lock(handle->mutex);
    handle->device = device;
    handle->event = kind == CALLBACK_EVENT ? reinterpret_cast<HANDLE>(callback) : nullptr;
    if (device->din) handle->deviceSide = std::thread(OutputDeviceSide, handle);
    handle->state.store(kOpen, std::memory_order_release);
  }
  standin::Trace("open out " + standin::Quote(device->name));
  *result = handle;
  SignalOutput(handle);  // MOM_OPEN
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message) {
  std::string name;
  {
    auto lock = Lock(handle);
    if (!lock) return MMSYSERR_INVALHANDLE;
    if (Unplugged(handle->device)) return MMSYSERR_NODRIVER;
    const MMRESULT failure = InjectedFailure("midiOutShortMsg");
    if (failure != MMSYSERR_NOERROR) return failure;
    if (const auto observer = shortMessageObserver.load(std::memory_order_acquire)) observer(message);
    if (!standin::TraceEnabled()) return MMSYSERR_NOERROR;
    name = handle->device->name;
  }
  const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(message & 0xFF),
                                 static_cast<std::uint8_t>((message >> 8) & 0xFF),
                                 static_cast<std::uint8_t>((message >> 16) & 0xFF)};
  standin::Trace("out " + standin::Quote(name) + " " + standin::Hex(bytes, 3));
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size) {
  auto lock = Lock(handle);
  if (!lock) return MMSYSERR_INVALHANDLE;
  if (Unplugged(handle->device)) return MMSYSERR_NODRIVER;
  const MMRESULT failure = InjectedFailure("midiOutPrepareHeader");
  if (failure != MMSYSERR_NOERROR) return failure;
  return PrepareHeader(header, size);
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size) {
  auto lock = Lock(handle);
  if (!lock) return MMSYSERR_INVALHANDLE;
  if (Unplugged(handle->device)) return MMSYSERR_NODRIVER;
  return UnprepareHeader(header, size);
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, LPMIDIHDR header, UINT size) {
  std::string line;
  {
    auto lock = Lock(handle);
    if (!lock) return MMSYSERR_INVALHANDLE;
    if (Unplugged(handle->device)) return MMSYSERR_NODRIVER;
    const MMRESULT failure = InjectedFailure("midiOutLongMsg");
    if (failure != MMSYSERR_NOERROR) return failure;
    if (!HeaderUsable(header, size)) return MMSYSERR_INVALPARAM;
    if ((header->dwFlags & MHDR_PREPARED) == 0) return MIDIERR_UNPREPARED;
    if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
    if (standin::TraceEnabled()) {
      line = "out " + standin::Quote(handle->device->name) + " long " +
             standin::Hex(reinterpret_cast<const std::uint8_t*>(header->lpData), header->dwBufferLength);
    }
    header->dwFlags &= ~static_cast<DWORD>(MHDR_DONE);
    const bool paced = handle->device->din;
    if (paced || outputHoldsLongMessages.load()) {
      header->dwFlags |= MHDR_INQUEUE;
      if (paced) handle->inFlight.Begin();
      handle->pending.push_back(PendingOutput{header, paced});
      handle->changed.notify_all();
    } else {
      header->dwFlags |= MHDR_DONE;
      SignalOutput(handle);  // MOM_DONE
    }
  }
  if (!line.empty()) standin::Trace(line);
  return MMSYSERR_NOERROR;
}

// Every message still pending comes back done.
MMRESULT midiOutReset(HMIDIOUT handle) {
  auto lock = Lock(handle);
  if (!lock) return MMSYSERR_INVALHANDLE;
  if (Unplugged(handle->device)) return MMSYSERR_NODRIVER;
  while (!handle->pending.empty()) CompleteFrontLocked(handle);
  handle->changed.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT handle) {
  {
    auto lock = Lock(handle);
    if (!lock) return MMSYSERR_INVALHANDLE;
    if (Unplugged(handle->device)) return MMSYSERR_NODRIVER;
    if (!handle->pending.empty()) return MIDIERR_STILLPLAYING;
    handle->state.store(kClosed, std::memory_order_release);
  }
  StopThreads(handle);
  ReleaseDevice(handle->device);
  standin::Trace("close out " + standin::Quote(handle->device->name));
  SignalOutput(handle);  // MOM_CLOSE
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutGetErrorTextA(MMRESULT error, LPSTR text, UINT size) { return ErrorTextFor(error, text, size); }
