// What forwarding costs: the program's routing against a bare pass-through
// that sends straight from the callback. Output goes to the stand-in with
// tracing off, and no screen reader runs, so sending and speaking are no-ops.
// The argument is how many units have their ports open: 1, the main unit
// alone, or 4, with three extenders beside it, whose last one then carries
// the messages.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "app/surface_bridge.h"
#include "standin.h"

namespace {
std::atomic<long> allocations{0};
// Only the benchmark's own thread counts: the speech thread and the output's
// sender thread allocate for their own work, which is not the callback's.
thread_local bool counting = false;
}

// Counts every allocation the benchmark's thread makes through operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) std::abort();
  return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// An LCD write of 120 bytes for the device byte: header, offset 0, 112
// characters, F7.
std::vector<std::uint8_t> LcdWrite(std::uint8_t device) {
  std::vector<std::uint8_t> bytes = {0xF0, 0x00, 0x00, 0x66, device, 0x12, 0x00};
  for (int i = 0; i < 112; ++i) bytes.push_back(static_cast<std::uint8_t>('A' + i % 26));
  bytes.push_back(0xF7);
  return bytes;
}

// Speech goes to JAWS, whose stand-in does nothing while tracing is off: the
// cost measured is the program's (reader detection included), not a reader's.
struct World {
  explicit World(std::size_t units) {
    standin::Reset();
    standin::SetTraceSink(nullptr);
    standin::Readers readers;
    readers.jaws = true;
    standin::SetReaders(readers);
    for (std::size_t u = 0; u < units; ++u) {
      standin::AddMidiIn("DAW in " + std::to_string(u));
      standin::AddMidiIn("Surface in " + std::to_string(u));
      standin::AddMidiOut("DAW out " + std::to_string(u));
      standin::AddMidiOut("Surface out " + std::to_string(u));
    }
    standin::AddMidiOut("Bare out");
    // Made on a thread of its own, as the program's user-interface thread
    // makes it: the benchmark's thread then calls the callback as a MIDI
    // thread does, which never waits for speech.
    std::thread([this] { bridge = new SurfaceBridge(); }).join();
    for (std::size_t u = 0; u < units; ++u) {
      const auto daw = static_cast<unsigned>(2 * u);
      bridge->Ports().OpenPort(UnitPort(u, PortId::DawOut), daw, true);
      bridge->Ports().OpenPort(UnitPort(u, PortId::DawIn), daw, true);
      bridge->Ports().OpenPort(UnitPort(u, PortId::SurfaceOut), daw + 1, true);
      bridge->Ports().OpenPort(UnitPort(u, PortId::SurfaceIn), daw + 1, true);
    }
    unit = units - 1;
    input = bridge->Ports().Input(UnitPort(unit, PortId::DawIn));
    callback = DawInputCallback;
    EndStartupRefresh();
  }
  // Measured as any session runs after its first seconds: the DAW's
  // start-up refresh, begun by its first write, ends at the user's first
  // action (a V-Pot turn).
  void EndStartupRefresh() const {
    Deliver(MIM_DATA, 0x004000E0);
    InputPort* surface = bridge->Ports().Input(UnitPort(unit, PortId::SurfaceIn));
    SurfaceInputCallback(surface->Handle(), MIM_DATA, reinterpret_cast<DWORD_PTR>(surface), 0x000110B0, 0);
  }
  ~World() {
    if (bare != nullptr) midiOutClose(bare);
    if (bareDone != nullptr) CloseHandle(bareDone);
    delete bridge;
    standin::Reset();
  }
  // An output of its own for the bare pass-throughs, opened as the program
  // opens its outputs: the system signals an event for each long message
  // done.
  HMIDIOUT BareOutput() {
    bareDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const auto device = static_cast<UINT>(2 * (unit + 1));
    if (midiOutOpen(&bare, device, reinterpret_cast<DWORD_PTR>(bareDone), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
      std::abort();
    }
    return bare;
  }
  void Deliver(UINT message, DWORD_PTR param1) const {
    callback(input->Handle(), message, reinterpret_cast<DWORD_PTR>(input), param1, 0);
  }

  SurfaceBridge* bridge = nullptr;
  std::size_t unit = 0;
  InputPort* input = nullptr;
  MidiInputCallback callback = nullptr;
  HMIDIOUT bare = nullptr;
  HANDLE bareDone = nullptr;
};

void ReportAllocations(benchmark::State& state, long before) {
  counting = false;
  state.counters["allocs/msg"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

// One short message from the DAW (MIM_DATA's packed form): forwarded, then
// decoded.
void BM_ForwardFromDaw(benchmark::State& state, DWORD packed) {
  const World world(static_cast<std::size_t>(state.range(0)));
  counting = true;
  const long before = allocations.load();
  for (auto _ : state) world.Deliver(MIM_DATA, packed);
  ReportAllocations(state, before);
}
// Pitch bend: forwarded, not decoded.
BENCHMARK_CAPTURE(BM_ForwardFromDaw, ShortMessage, 0x004000E0)->Arg(1)->Arg(4);
// An announced LED (solo 2 lit): forwarded, stored, name and LED word spoken.
BENCHMARK_CAPTURE(BM_ForwardFromDaw, LedMessage, 0x007F0990)->Arg(1)->Arg(4);
// An LED that is stored but not spoken (Play).
BENCHMARK_CAPTURE(BM_ForwardFromDaw, SilentLedMessage, 0x007F5E90)->Arg(1)->Arg(4);

void BM_BareShortPassThrough(benchmark::State& state) {
  World world(1);
  HMIDIOUT output = world.BareOutput();
  counting = true;
  const long before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(midiOutShortMsg(output, 0x007F3C90));
  ReportAllocations(state, before);
}
BENCHMARK(BM_BareShortPassThrough);

void BM_ForwardLcdWrite(benchmark::State& state) {
  const World world(static_cast<std::size_t>(state.range(0)));
  const std::vector<std::uint8_t> message = LcdWrite(world.unit == 0 ? 0x14 : 0x15);
  HMIDIIN input = world.input->Handle();
  long written = 0;
  counting = true;
  const long before = allocations.load();
  for (auto _ : state) {
    // What the driver does before it hands the buffer back.
    MIDIHDR* header = standin::TakeQueuedBuffer(input);
    std::memcpy(header->lpData, message.data(), message.size());
    header->dwBytesRecorded = static_cast<DWORD>(message.size());
    header->dwFlags |= MHDR_DONE;
    world.Deliver(MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(header));
    // The output's sender thread takes the messages from here; now and then
    // the loop lets it catch up, so the output's memory never fills.
    // What the stand-in does meanwhile is neither timed nor counted.
    if (++written % 256 == 0) {
      state.PauseTiming();
      counting = false;
      standin::WaitUntilThreadsIdle();
      counting = true;
      state.ResumeTiming();
    }
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_ForwardLcdWrite)->Arg(1)->Arg(4);

void BM_BareLongPassThrough(benchmark::State& state) {
  World world(1);
  HMIDIOUT output = world.BareOutput();
  HMIDIIN input = world.input->Handle();
  const std::vector<std::uint8_t> message = LcdWrite(0x14);
  counting = true;
  const long before = allocations.load();
  for (auto _ : state) {
    // Take a returned input buffer, send its bytes, wait for the output,
    // queue the buffer again: the least a forwarding callback can do.
    MIDIHDR* received = standin::TakeQueuedBuffer(input);
    std::memcpy(received->lpData, message.data(), message.size());
    received->dwBytesRecorded = static_cast<DWORD>(message.size());
    MIDIHDR header = {};
    header.lpData = received->lpData;
    header.dwBufferLength = received->dwBytesRecorded;
    midiOutPrepareHeader(output, &header, sizeof(header));
    midiOutLongMsg(output, &header, sizeof(header));
    midiOutUnprepareHeader(output, &header, sizeof(header));
    midiInAddBuffer(input, received, sizeof(MIDIHDR));
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_BareLongPassThrough);

}  // namespace

BENCHMARK_MAIN();
