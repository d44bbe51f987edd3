// Random storms of MIDI both ways through the program, into outputs that
// take their time, until their memory fills: checks that each output sends
// what it did not drop in the order it arrived, that every drop is of a
// whole message and is told to the user, and that real-time messages all go
// out.
//
//   tvx-order-storm [EVENTS] [SEED]     (1,000,000 events by default)
//
// Each input's events are handed to its callback from one thread, as the
// system's MIDI service does. The outputs hold every long message until a
// pacer thread lets the device finish it, one at a time per output, so the
// output's memory fills in bursts and drains between them. Every message
// carries its place in its output's arrival order: a short message in its
// two data bytes (on channels 2 to 16, which the program only forwards), a
// system-exclusive message in its first three data bytes. To let an output
// catch up, its input sends one more short message and waits until it has
// gone out: everything before it then has, or was dropped.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/surface_bridge.h"
#include "four_ports.h"
#include "standin.h"

namespace {

// What arrived for an output, or went out of it: a short message or a
// system-exclusive one, its place in arrival order (as many low bits as it
// carries) and, for system-exclusive, its length.
struct Unit {
  bool sysEx;
  std::uint32_t place;
  std::uint32_t length;
};

constexpr std::uint32_t kShortPlaceMask = 0x3FFF;
constexpr std::uint32_t kSysExPlaceMask = 0x1FFFFF;

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state(seed * 2654435761u + 1) {}
  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state >> 11);
  }
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }

 private:
  std::uint64_t state;
};

std::uint8_t HexByte(const char* text) {
  const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  return static_cast<std::uint8_t>(digit(text[0]) * 16 + digit(text[1]));
}

// What went out of one output, reassembled from the trace: a piece that
// does not begin with F0 continues the message before it.
struct Sent {
  std::vector<Unit> units;
  std::uint64_t realTime = 0;
  bool open = false;  // the last unit may have more pieces
  // The place of the last short message that went out, for the input's
  // thread, which waits for it.
  std::atomic<std::uint32_t> lastShortPlace{kShortPlaceMask + 1};
  // The program told the user it dropped messages for this output.
  std::atomic<bool> dropTold{false};

  void Line(const char* hex, bool isLong) {
    const std::size_t bytes = (std::strlen(hex) + 1) / 3;
    const std::uint8_t first = HexByte(hex);
    if (!isLong) {
      if (first >= 0xF8) {
        ++realTime;
        return;
      }
      open = false;
      units.push_back(Unit{false, (std::uint32_t{HexByte(hex + 3)} << 7) | HexByte(hex + 6), 0});
      lastShortPlace.store(units.back().place, std::memory_order_release);
      return;
    }
    if (first != 0xF0 && open && !units.empty()) {
      units.back().length += static_cast<std::uint32_t>(bytes);
      return;
    }
    std::uint32_t place = 0;
    if (first == 0xF0 && bytes >= 4) {
      place = (std::uint32_t{HexByte(hex + 3)} << 14) | (std::uint32_t{HexByte(hex + 6)} << 7) | HexByte(hex + 9);
    }
    units.push_back(Unit{true, place, static_cast<std::uint32_t>(bytes)});
    open = true;
  }
};

Sent sentToDaw;
Sent sentToSurface;

// What the program says (through NVDA) when an output's memory is full
// names the output.
void NoteDropTold(const std::string& line) {
  if (line.compare(0, 11, "nvda speak ") != 0) return;
  if (line.find("DAW MIDI Out full: ") != std::string::npos) sentToDaw.dropTold.store(true);
  if (line.find("Mackie MIDI Out full: ") != std::string::npos) sentToSurface.dropTold.store(true);
}

void OnTraceLine(const std::string& line) {
  static const std::string kToDaw = "out \"DAW out\" ";
  static const std::string kToSurface = "out \"Surface out\" ";
  NoteDropTold(line);
  Sent* sent = nullptr;
  std::size_t at = 0;
  if (line.compare(0, kToDaw.size(), kToDaw) == 0) {
    sent = &sentToDaw;
    at = kToDaw.size();
  } else if (line.compare(0, kToSurface.size(), kToSurface) == 0) {
    sent = &sentToSurface;
    at = kToSurface.size();
  } else {
    return;
  }
  const bool isLong = line.compare(at, 5, "long ") == 0;
  sent->Line(line.c_str() + at + (isLong ? 5 : 0), isLong);
}

// One input's storm: events handed to its callback as the system would.
struct Storm {
  HMIDIIN input;
  InputPort* port;
  void (*callback)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);
  const Sent* sent;  // what went out of this input's output
  std::vector<Unit> arrived;  // for that output
  std::uint64_t realTime = 0;

  void Short(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    const DWORD packed = status | (DWORD{data1} << 8) | (DWORD{data2} << 16);
    callback(input, MIM_DATA, reinterpret_cast<DWORD_PTR>(port), packed, 0);
  }

  // A transmission in as many receive buffers as it needs.
  void Transmit(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += kSysExPieceSize) {
      MIDIHDR* header = standin::TakeQueuedBuffer(input);
      if (header == nullptr) {
        std::fprintf(stderr, "no receive buffer queued\n");
        std::exit(2);
      }
      const std::size_t length = std::min(kSysExPieceSize, bytes.size() - at);
      std::memcpy(header->lpData, bytes.data() + at, length);
      header->dwBytesRecorded = static_cast<DWORD>(length);
      header->dwFlags |= MHDR_DONE;
      callback(input, MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(port), reinterpret_cast<DWORD_PTR>(header), 0);
    }
  }

  // A short message in its place, for the output to send in its turn.
  std::uint32_t ShortInPlace(std::uint8_t status) {
    const std::uint32_t low = static_cast<std::uint32_t>(arrived.size()) & kShortPlaceMask;
    arrived.push_back(Unit{false, low, 0});
    Short(status, static_cast<std::uint8_t>(low >> 7), static_cast<std::uint8_t>(low & 0x7F));
    return low;
  }

  // Waits until the output has caught up. The short message waited for may
  // itself be dropped when the output's memory is full: after a while
  // another is sent.
  void CatchUp() {
    for (;;) {
      const std::uint32_t low = ShortInPlace(0x91);
      for (int wait = 0; wait < 1000; ++wait) {
        if (sent->lastShortPlace.load(std::memory_order_acquire) == low) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  }

  void Event(Rng& rng) {
    const std::uint32_t kind = rng.Below(100);
    const auto place = static_cast<std::uint32_t>(arrived.size());
    if (kind < 5) {
      Short(static_cast<std::uint8_t>(0xF8 + rng.Below(8)), 0, 0);
      ++realTime;
      return;
    }
    if (kind < 60) {
      // Any channel voice message but channel 1's.
      ShortInPlace(static_cast<std::uint8_t>(0x80 + 16 * rng.Below(7) + 1 + rng.Below(15)));
      return;
    }
    // Mostly one buffer; some of two or three; a few that fill one or two
    // buffers and never end, which only what follows them passes on.
    const bool ends = kind != 95;
    std::size_t length = 5 + rng.Below(60);
    if (kind >= 96) length = 600 + rng.Below(900);
    if (!ends) length = kSysExPieceSize * (1 + rng.Below(2));
    const std::uint32_t low = place & kSysExPlaceMask;
    std::vector<std::uint8_t> bytes(length, static_cast<std::uint8_t>(rng.Below(0x80)));
    bytes[0] = 0xF0;
    bytes[1] = static_cast<std::uint8_t>(low >> 14);
    bytes[2] = static_cast<std::uint8_t>((low >> 7) & 0x7F);
    bytes[3] = static_cast<std::uint8_t>(low & 0x7F);
    if (ends) bytes.back() = 0xF7;
    arrived.push_back(Unit{true, low, static_cast<std::uint32_t>(bytes.size())});
    Transmit(bytes);
  }
};

// Finds each unit that went out among those that arrived: normally later
// than the one sent before it; if not, it went out of order, and it is
// looked for among the earlier ones not yet sent. What is never found in
// arrival order was dropped, and must have been whole.
struct Verdict {
  std::uint64_t outOfOrder = 0;
  std::uint64_t notWhole = 0;
  std::uint64_t dropped = 0;
  std::uint64_t unknown = 0;
};

Verdict Check(const std::vector<Unit>& arrived, const std::vector<Unit>& sent) {
  Verdict verdict;
  std::vector<bool> matched(arrived.size(), false);
  std::size_t latest = 0;  // one past the latest arrival matched so far
  const auto same = [&](std::size_t at, const Unit& unit) {
    return !matched[at] && arrived[at].sysEx == unit.sysEx && arrived[at].place == unit.place;
  };
  for (const Unit& unit : sent) {
    // Short messages carry 14 bits of their place: look no further away.
    const std::size_t window = unit.sysEx ? kSysExPlaceMask : kShortPlaceMask;
    std::size_t found = latest;
    const std::size_t end = std::min(arrived.size(), latest + window);
    while (found < end && !same(found, unit)) ++found;
    if (found == end) {
      found = latest;
      const std::size_t begin = latest > window ? latest - window : 0;
      while (found > begin && !same(found - 1, unit)) --found;
      if (found == begin) {
        ++verdict.unknown;
        continue;
      }
      --found;
      ++verdict.outOfOrder;
    } else {
      latest = found + 1;
    }
    matched[found] = true;
    if (unit.sysEx && unit.length != arrived[found].length) ++verdict.notWhole;
  }
  for (bool was : matched) verdict.dropped += was ? 0 : 1;
  return verdict;
}

}  // namespace

int main(int argc, char** argv) {
  const long long events = argc > 1 ? std::max(1LL, std::atoll(argv[1])) : 1000000;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 23;
  SurfaceBridge* bridge = OpenFourPorts(true);
  standin::SetOutputHoldsLongMessages(true);
  standin::SetTraceSink(OnTraceLine);

  // The devices finish one held message each, now and then.
  std::atomic<bool> running{true};
  std::thread pacer([&] {
    while (running.load()) {
      standin::CompletePendingOutput();
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });

  MidiPorts& ports = bridge->Ports();
  Storm fromDaw{ports.Input(PortId::DawIn)->Handle(), ports.Input(PortId::DawIn), DawInputCallback, &sentToSurface,
                {}};
  Storm fromSurface{ports.Input(PortId::SurfaceIn)->Handle(), ports.Input(PortId::SurfaceIn), SurfaceInputCallback,
                    &sentToDaw, {}};
  // Bursts of random length, after half of which the output catches up,
  // so its memory fills and drains again and again.
  const auto run = [events](Storm& storm, std::uint64_t streamSeed) {
    Rng rng(streamSeed);
    long long left = events;
    while (left > 0) {
      const long long burst = std::min<long long>(left, 1 + rng.Below(1200));
      for (long long i = 0; i < burst; ++i) storm.Event(rng);
      left -= burst;
      if (rng.Below(2) == 0) {
        storm.CatchUp();
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(rng.Below(1000)));
      }
    }
    // Ends a transmission that may still be arriving, and lets the devices
    // finish what the output still holds.
    storm.CatchUp();
  };
  const auto start = std::chrono::steady_clock::now();
  std::thread daw(run, std::ref(fromDaw), seed);
  std::thread surface(run, std::ref(fromSurface), seed + 1);
  // The trace is taken as it comes, so it never piles up.
  std::atomic<bool> feeding{true};
  std::thread flusher([&] {
    while (feeding.load()) {
      standin::FlushTrace();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  daw.join();
  surface.join();
  // What the program says of the drops comes from its speech thread.
  standin::WaitUntilThreadsIdle();
  feeding.store(false);
  flusher.join();
  standin::FlushTrace();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  struct Output {
    const char* name;
    const Storm& storm;
    const Sent& sent;
  };
  const Output outputs[] = {{"to the surface", fromDaw, sentToSurface}, {"to the DAW", fromSurface, sentToDaw}};
  bool ok = true;
  std::printf("%lld events each way, seed %llu, %.1f s\n", events, static_cast<unsigned long long>(seed), seconds);
  for (const Output& output : outputs) {
    const Verdict verdict = Check(output.storm.arrived, output.sent.units);
    const bool told = output.sent.dropTold.load();
    std::printf(
        "%-15s arrived %zu, sent %zu, dropped %llu (%s), out of order %llu, not whole %llu, "
        "unknown %llu, real-time %llu of %llu\n",
        output.name, output.storm.arrived.size(), output.sent.units.size(),
        static_cast<unsigned long long>(verdict.dropped), told ? "told" : "not told",
        static_cast<unsigned long long>(verdict.outOfOrder), static_cast<unsigned long long>(verdict.notWhole),
        static_cast<unsigned long long>(verdict.unknown),
        static_cast<unsigned long long>(output.sent.realTime),
        static_cast<unsigned long long>(output.storm.realTime));
    ok = ok && verdict.outOfOrder == 0 && verdict.notWhole == 0 && verdict.unknown == 0 && (verdict.dropped != 0) == told &&
         output.sent.realTime == output.storm.realTime;
  }
  running.store(false);
  pacer.join();
  standin::SetOutputHoldsLongMessages(false);
  delete bridge;
  standin::Reset();
  std::printf("%s\n", ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
