// How long a message waits between arriving and going out while the program
// speaks: a fader is touched (its channel's text is spoken) and 1,000 pitch
// bends follow at once, one a millisecond, with every call into the screen
// reader or the speech server taking 20 ms. Prints the median, the 99th
// percentile and the longest wait, for NVDA and for the speech server,
// with the main unit alone and with three extenders open beside it (the
// messages then go through the last extender).
//
//   tvx-forward-latency [DELAY_MS]
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/surface_bridge.h"
#include "four_ports.h"
#include "standin.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBends = 1000;
constexpr unsigned kGapMicroseconds = 1000;
constexpr std::uint8_t kPitchBend = 0xE0;

std::array<Clock::time_point, kBends> forwarded;
std::atomic<int> forwardedCount{0};

void Observe(DWORD message) {
  if ((message & 0xFF) != kPitchBend) return;
  const int i = forwardedCount.fetch_add(1);
  if (i < kBends) forwarded[static_cast<std::size_t>(i)] = Clock::now();
}

void Measure(const char* route, bool nvda, std::size_t units, unsigned delayMs) {
  SurfaceBridge* bridge = OpenUnits(nvda, units);
  standin::SetReaderDelay(delayMs);
  forwardedCount.store(0);
  standin::SetShortMessageObserver(Observe);

  HMIDIIN surface = standin::OpenMidiIn(UnitDeviceName(units - 1, "Surface in"));
  standin::Burst(surface, 1, 0, {0x90, 0x68, 0x7F});  // fader 1 touched
  const Clock::time_point first = Clock::now();
  standin::Burst(surface, kBends, kGapMicroseconds, {kPitchBend, 0x00, 0x40});
  standin::WaitUntilThreadsIdle();
  standin::SetShortMessageObserver(nullptr);

  std::vector<double> waits;
  const int count = std::min(forwardedCount.load(), kBends);
  for (int i = 0; i < count; ++i) {
    const Clock::time_point arrival = first + std::chrono::microseconds(static_cast<long long>(kGapMicroseconds) * i);
    waits.push_back(std::chrono::duration<double, std::micro>(forwarded[static_cast<std::size_t>(i)] - arrival).count());
  }
  std::sort(waits.begin(), waits.end());
  const auto at = [&](double q) { return waits[static_cast<std::size_t>(q * static_cast<double>(waits.size() - 1))]; };
  std::printf("%-14s %zu unit%s %d of %d pitch bends forwarded; arrival to forward: median %.0f us, "
              "99th percentile %.0f us, max %.0f us\n",
              route, units, units == 1 ? ": " : "s:", count, kBends, at(0.5), at(0.99), waits.back());
  standin::SetReaderDelay(0);
  delete bridge;
  standin::Reset();
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned delay = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 20;
  std::printf("reader-delay %u ms\n", delay);
  for (std::size_t units : {std::size_t{1}, std::size_t{4}}) {
    Measure("NVDA", true, units, delay);
    Measure("speech server", false, units, delay);
  }
  return 0;
}
