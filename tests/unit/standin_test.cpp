// The host stand-in itself: where it must be as strict as Windows, since the
// program's tests are only as good as the platform they run on.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "standin.h"
#include "test_world.h"

namespace {

using Clock = std::chrono::steady_clock;

class StandIn : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    // No program runs: its user-interface thread must not hold up
    // WaitUntilIdle.
    standin::ProgramEnded();
  }
};

// --- Threads, events and waits ---------------------------------------------------------

struct Worker {
  HANDLE wake = nullptr;
  HANDLE quit = nullptr;
  std::atomic<int> rounds{0};
  std::atomic<bool> box{false};
};

// Waits for work forever, as the program's own threads do; each wake-up is a
// round of work, which may show a box.
DWORD WINAPI WorkerLoop(LPVOID parameter) {
  Worker* worker = static_cast<Worker*>(parameter);
  const HANDLE handles[2] = {worker->quit, worker->wake};
  while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    if (worker->box.load()) MessageBoxA(nullptr, "text", "caption", MB_OK);
    Sleep(1);  // work that takes a while
    worker->rounds.fetch_add(1);
  }
  return 7;
}

class RunningWorker {
 public:
  RunningWorker() {
    worker.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    worker.quit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread = CreateThread(nullptr, 0, WorkerLoop, &worker, 0, nullptr);
  }
  ~RunningWorker() {
    SetEvent(worker.quit);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(worker.wake);
    CloseHandle(worker.quit);
  }
  Worker worker;
  HANDLE thread = nullptr;
};

TEST_F(StandIn, EventsReleaseWaitersAsTheirKindSays) {
  struct Case {
    BOOL manualReset;
    DWORD secondWait;  // after one wait was released
  };
  for (const Case& c : {Case{FALSE, WAIT_TIMEOUT}, Case{TRUE, WAIT_OBJECT_0}}) {
    HANDLE event = CreateEventA(nullptr, c.manualReset, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.secondWait) << c.manualReset;
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 10), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(event));
  }
}

TEST_F(StandIn, WaitingOnManyObjectsNamesTheFirstSignalledOrNeedsAll) {
  HANDLE events[3] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, TRUE, nullptr),
                      CreateEventA(nullptr, TRUE, TRUE, nullptr)};
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(events[0]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_OBJECT_0);
  // The same object twice, a closed handle, no handle: refused.
  const HANDLE twice[2] = {events[0], events[0]};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(events[2]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetEvent(events[2]));
  EXPECT_FALSE(CloseHandle(events[2]));
  EXPECT_EQ(WaitForMultipleObjects(0, events, FALSE, 0), WAIT_FAILED);
}

TEST_F(StandIn, AThreadHandleIsSignalledWhenItsThreadEnds) {
  RunningWorker running;
  Worker& worker = running.worker;
  EXPECT_EQ(WaitForSingleObject(running.thread, 20), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(running.thread, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  SetEvent(worker.quit);
  EXPECT_EQ(WaitForSingleObject(running.thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(running.thread, &code));
  EXPECT_EQ(code, 7u);
}

// The wake-up must not leave a gap in which the simulator sees the thread
// still waiting after the event that wakes it was set.
TEST_F(StandIn, IdleWaitsForTheThreadThatASetEventWoke) {
  RunningWorker running;
  standin::WaitUntilIdle();
  for (int i = 1; i <= 200; ++i) {
    SetEvent(running.worker.wake);
    standin::WaitUntilIdle();
    ASSERT_EQ(running.worker.rounds.load(), i);
  }
}

DWORD WINAPI WaitBriefly(LPVOID parameter) {
  HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  WaitForSingleObject(never, 100);
  CloseHandle(never);
  static_cast<std::atomic<bool>*>(parameter)->store(true);
  HANDLE forever = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  WaitForSingleObject(forever, INFINITE);
  return 0;
}

TEST_F(StandIn, AWaitWithATimeoutIsNotIdle) {
  std::atomic<bool> waited{false};
  CreateThread(nullptr, 0, WaitBriefly, &waited, 0, nullptr);
  standin::WaitUntilIdle();
  EXPECT_TRUE(waited.load());
  // The thread stays in its endless wait; Reset leaves it be.
}

TEST_F(StandIn, AHeldBoxKeepsItsThreadUntilAnswered) {
  standin::SetBoxesHeld(true);
  RunningWorker running;
  running.worker.box = true;
  SetEvent(running.worker.wake);
  standin::WaitUntilIdle();
  EXPECT_EQ(standin::StandingBoxCount(), 1u);
  EXPECT_EQ(running.worker.rounds.load(), 0);
  EXPECT_EQ(TakeTrace(), std::vector<std::string>{"box \"caption\" \"text\" none"});
  running.worker.box = false;
  EXPECT_TRUE(standin::AnswerBox());
  standin::WaitUntilIdle();
  EXPECT_EQ(running.worker.rounds.load(), 1);
  EXPECT_FALSE(standin::AnswerBox());
}

// A box answers with the button pressed, or with its default (Enter); a
// button it does not show cannot be pressed.
TEST_F(StandIn, ABoxAnswersWithItsDefaultOrThePressedButton) {
  struct Case {
    UINT type;
    int pressed;  // 0: Enter
    int result;
  };
  const Case cases[] = {
      {MB_OK, 0, IDOK},
      {MB_YESNO, 0, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, 0, IDNO},
      {MB_YESNO | MB_DEFBUTTON3, 0, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDYES, IDYES},
      {MB_OKCANCEL, IDCANCEL, IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, 0, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    standin::SetBoxesHeld(c.pressed != 0);
    int result = 0;
    std::thread shower([&] { result = MessageBoxA(nullptr, "text", "caption", c.type); });
    if (c.pressed != 0) {
      while (standin::StandingBoxCount() == 0) std::this_thread::yield();
      EXPECT_FALSE(standin::AnswerBox(c.pressed == IDYES ? IDOK : IDYES)) << "a button the box does not show";
      EXPECT_TRUE(standin::AnswerBox(c.pressed));
    }
    shower.join();
    EXPECT_EQ(result, c.result);
  }
  standin::SetBoxesHeld(false);
  TakeTrace();
}

TEST_F(StandIn, CriticalSectionsAreRecursive) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  DeleteCriticalSection(&section);
}

// --- Code pages -----------------------------------------------------------------------

std::u16string Widened(UINT codePage, DWORD flags, const std::string& text, DWORD* error) {
  SetLastError(0);
  char16_t wide[64] = {};
  const int length = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), wide, 64);
  *error = GetLastError();
  return std::u16string(wide, static_cast<std::size_t>(length));
}

std::string Narrowed(UINT codePage, DWORD flags, const std::u16string& wide, DWORD* error) {
  SetLastError(0);
  char text[64] = {};
  const int length = WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), text, 64,
                                         nullptr, nullptr);
  *error = GetLastError();
  return std::string(text, static_cast<std::size_t>(length));
}

TEST_F(StandIn, ConversionsFollowTheSystemAndThreadCodePages) {
  struct Case {
    UINT system, thread, codePage;
    DWORD flags;
    std::string narrow;
    std::u16string wide;
    DWORD error;  // 0: the conversion succeeds both ways
  };
  const Case cases[] = {
      {1252, 0, CP_ACP, 0, "Caf\xE9 \x80", u"Caf\u00E9 \u20AC", 0},
      {1252, 0, CP_THREAD_ACP, MB_PRECOMPOSED, "Caf\xE9", u"Caf\u00E9", 0},
      {1252, 1251, CP_THREAD_ACP, 0, "\xC1\xE0\xF1", u"\u0411\u0430\u0441", 0},
      {1252, 1251, CP_ACP, 0, "\xC1\xE0\xF1", u"\u00C1\u00E0\u00F1", 0},
      {1251, 0, CP_THREAD_ACP, 0, "\xA8\xB8", u"\u0401\u0451", 0},
      {65001, 0, CP_ACP, 0, "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9", u"Caf\u00E9 \u20AC \U0001F3B9", 0},
      {65001, 0, CP_ACP, MB_PRECOMPOSED, "Caf\xC3\xA9", u"", ERROR_INVALID_FLAGS},
      {65001, 0, CP_UTF8, MB_COMPOSITE, "x", u"", ERROR_INVALID_FLAGS},
      {1252, 0, 437, 0, "x", u"", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    standin::SetCodePage(c.system);
    standin::SetThreadCodePage(c.thread);
    EXPECT_EQ(GetACP(), c.system);
    DWORD error = 0;
    EXPECT_EQ(Widened(c.codePage, c.flags, c.narrow, &error), c.wide) << c.narrow;
    EXPECT_EQ(error, c.error) << c.narrow;
    if (c.error != 0) continue;
    EXPECT_EQ(Narrowed(c.codePage, 0, c.wide, &error), c.narrow) << c.narrow;
    EXPECT_EQ(error, 0u) << c.narrow;
  }
}

TEST_F(StandIn, NarrowingRefusesWhatWindowsRefuses) {
  struct Case {
    UINT system;
    DWORD flags;
    std::u16string wide;
    std::string narrow;
    DWORD error;
  };
  const Case cases[] = {
      // A character the page lacks is the default character.
      {1252, WC_NO_BEST_FIT_CHARS, u"\u03A9 \u0411 \U0001F3B9", "? ? ?", 0},
      {1252, WC_ERR_INVALID_CHARS, u"x", "", ERROR_INVALID_FLAGS},
      {65001, WC_NO_BEST_FIT_CHARS, u"x", "", ERROR_INVALID_FLAGS},
      {65001, WC_ERR_INVALID_CHARS, u"a\xD800", "", ERROR_NO_UNICODE_TRANSLATION},
      {65001, 0, u"a\xD800", "a\xEF\xBF\xBD", 0},
  };
  for (const Case& c : cases) {
    standin::SetCodePage(c.system);
    DWORD error = 0;
    EXPECT_EQ(Narrowed(CP_ACP, c.flags, c.wide, &error), c.narrow) << c.flags;
    EXPECT_EQ(error, c.error) << c.flags;
  }
  // UTF-8 has no default character to report.
  standin::SetCodePage(65001);
  BOOL usedDefault = FALSE;
  char text[8] = {};
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"x", 1, text, 8, nullptr, &usedDefault), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Invalid UTF-8: replaced, or refused on request.
  DWORD error = 0;
  EXPECT_EQ(Widened(CP_ACP, 0, "a\xC3(", &error), u"a\uFFFD(");
  EXPECT_EQ(Widened(CP_ACP, MB_ERR_INVALID_CHARS, "a\xC3(", &error), u"");
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  // Too small a buffer.
  char16_t small[2];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, small, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// --- MIDI -----------------------------------------------------------------------------

// What an input's callback saw; the first long-data callback can be made to
// wait until released, as a slow program would.
struct Received {
  std::atomic<bool> holdFirstLong{false};
  HANDLE release = nullptr;
  std::mutex mutex;
  std::vector<std::string> events;
  std::atomic<int> longs{0};
};

void CALLBACK RecordInput(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  Received* received = reinterpret_cast<Received*>(instance);
  if (message == MIM_DATA) {
    std::lock_guard<std::mutex> lock(received->mutex);
    received->events.push_back("data " + std::to_string(param1));
  }
  if (message != MIM_LONGDATA) return;
  MIDIHDR* header = reinterpret_cast<MIDIHDR*>(param1);
  if (received->longs.fetch_add(1) == 0 && received->holdFirstLong.load()) {
    WaitForSingleObject(received->release, INFINITE);
  }
  {
    std::lock_guard<std::mutex> lock(received->mutex);
    received->events.push_back("long " + std::to_string(header->dwBytesRecorded));
  }
  if (header->dwBytesRecorded > 0) midiInAddBuffer(handle, header, sizeof(MIDIHDR));
}

class OpenInput {
 public:
  OpenInput(Received* received, std::size_t buffers, DWORD size) : areas(buffers, std::vector<char>(size)) {
    headers.resize(buffers);
    EXPECT_EQ(midiInOpen(&handle, 0, reinterpret_cast<DWORD_PTR>(RecordInput),
                         reinterpret_cast<DWORD_PTR>(received), CALLBACK_FUNCTION),
              static_cast<MMRESULT>(MMSYSERR_NOERROR));
    for (std::size_t i = 0; i < buffers; ++i) {
      headers[i].lpData = areas[i].data();
      headers[i].dwBufferLength = size;
      midiInPrepareHeader(handle, &headers[i], sizeof(MIDIHDR));
      midiInAddBuffer(handle, &headers[i], sizeof(MIDIHDR));
    }
    midiInStart(handle);
  }
  HMIDIIN handle = nullptr;
  std::vector<std::vector<char>> areas;
  std::vector<MIDIHDR> headers;
};

TEST_F(StandIn, AnInputKeepsReceivingWhileItsCallbackRunsAndLosesWhatFindsNoBuffer) {
  standin::AddMidiIn("In");
  Received received;
  received.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  received.holdFirstLong = true;
  OpenInput input(&received, 2, 16);
  // Four transmissions back to back while the first callback is held: the
  // second fills the other buffer, the rest find none. Short messages queue
  // behind the held callback in order.
  standin::Burst(input.handle, 4, 0, Bytes("F0 01 02 03 04 05 06 07 08 F7"));
  standin::Burst(input.handle, 1, 2000, Bytes("90 3C 7F"));
  standin::Burst(input.handle, 1, 3000, Bytes("80 3C 00"));
  Sleep(50);
  SetEvent(received.release);
  standin::WaitUntilIdle();
  const std::vector<std::string> expected = {"long 10", "long 10", "data 8338576", "data 15488"};
  std::lock_guard<std::mutex> lock(received.mutex);
  EXPECT_EQ(received.events, expected);
  // The two transmissions that found no buffer are counted, byte by byte.
  EXPECT_EQ(standin::LostInputBytes(), 20u);
}

TEST_F(StandIn, ChosenCallsFailOnAnOpenPortAndThenWorkAgain) {
  standin::AddMidiIn("In");
  standin::AddMidiOut("Out");
  Received received;
  OpenInput input(&received, 1, 16);
  HMIDIOUT output = nullptr;
  ASSERT_EQ(midiOutOpen(&output, 0, 0, 0, CALLBACK_NULL), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  MIDIHDR header = {};
  char data[3] = {'\xF0', 1, '\xF7'};
  header.lpData = data;
  header.dwBufferLength = 3;
  MIDIHDR inHeader = {};
  char area[16];
  inHeader.lpData = area;
  inHeader.dwBufferLength = 16;
  midiInPrepareHeader(input.handle, &inHeader, sizeof(MIDIHDR));
  struct Case {
    const char* function;
    std::function<MMRESULT()> call;
  };
  const Case cases[] = {
      {"midiOutShortMsg", [&] { return midiOutShortMsg(output, 0x7F3C90); }},
      {"midiOutPrepareHeader", [&] { return midiOutPrepareHeader(output, &header, sizeof(MIDIHDR)); }},
      {"midiOutLongMsg", [&] { return midiOutLongMsg(output, &header, sizeof(MIDIHDR)); }},
      {"midiInAddBuffer", [&] { return midiInAddBuffer(input.handle, &inHeader, sizeof(MIDIHDR)); }},
  };
  for (const Case& c : cases) {
    standin::FailMidiCalls(c.function, 2, MMSYSERR_NOMEM);
    EXPECT_EQ(c.call(), static_cast<MMRESULT>(MMSYSERR_NOMEM)) << c.function;
    EXPECT_EQ(c.call(), static_cast<MMRESULT>(MMSYSERR_NOMEM)) << c.function;
    EXPECT_EQ(c.call(), static_cast<MMRESULT>(MMSYSERR_NOERROR)) << c.function;
  }
  EXPECT_EQ(standin::QueuedBufferCount(input.handle), 2u);
  const std::vector<std::string> traced = TakeTrace();
  EXPECT_EQ(std::count(traced.begin(), traced.end(), "out \"Out\" 90 3C 7F"), 1);
}

void CALLBACK IgnoreInput(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

TEST_F(StandIn, AnUnpluggedDeviceAnswersNoDriverAndItsInputCannotClose) {
  standin::AddMidiIn("Surface");
  standin::AddMidiOut("Surface", false, true);
  HMIDIIN input = nullptr;
  HMIDIOUT output = nullptr;
  ASSERT_EQ(midiInOpen(&input, 0, reinterpret_cast<DWORD_PTR>(IgnoreInput), 0, CALLBACK_FUNCTION), 0u);
  ASSERT_EQ(midiOutOpen(&output, 0, 0, 0, CALLBACK_NULL), 0u);
  MIDIHDR inHeader = {};
  char area[16];
  inHeader.lpData = area;
  inHeader.dwBufferLength = 16;
  midiInPrepareHeader(input, &inHeader, sizeof(MIDIHDR));
  midiInAddBuffer(input, &inHeader, sizeof(MIDIHDR));
  MIDIHDR outHeader = {};
  char data[100] = {'\xF0'};
  outHeader.lpData = data;
  outHeader.dwBufferLength = sizeof(data);
  midiOutPrepareHeader(output, &outHeader, sizeof(MIDIHDR));
  midiOutLongMsg(output, &outHeader, sizeof(MIDIHDR));
  standin::Unplug("Surface");
  // The message in flight never finishes, and nobody waits for it.
  standin::WaitUntilIdle();
  EXPECT_EQ(outHeader.dwFlags & MHDR_DONE, 0u);
  const MMRESULT kGone = MMSYSERR_NODRIVER;
  EXPECT_EQ(midiInReset(input), kGone);
  EXPECT_EQ(midiInAddBuffer(input, &inHeader, sizeof(MIDIHDR)), kGone);
  EXPECT_EQ(midiInUnprepareHeader(input, &inHeader, sizeof(MIDIHDR)), kGone);
  EXPECT_EQ(midiInClose(input), static_cast<MMRESULT>(MIDIERR_STILLPLAYING));
  EXPECT_EQ(midiOutShortMsg(output, 0x90), kGone);
  EXPECT_EQ(midiOutLongMsg(output, &outHeader, sizeof(MIDIHDR)), kGone);
  EXPECT_EQ(midiOutReset(output), kGone);
  EXPECT_EQ(midiOutClose(output), kGone);
  standin::DeliverMidi(input, Bytes("F0 01 F7"));
  EXPECT_EQ(standin::QueuedBufferCount(input), 1u);
  // The unplugged output still holds the header on this stack, and its
  // device thread may not even have looked at it yet: the stand-in lets go
  // of it before the header goes.
  standin::Reset();
}

TEST_F(StandIn, DevicesLeaveTheirListAndComeBackAtTheEndAsNewDevices) {
  standin::AddMidiIn("DAW in");
  standin::AddMidiIn("MCU");
  standin::AddMidiIn("Keys", false, false, true);
  standin::AddMidiIn("Pads");
  standin::AddMidiOut("MCU");
  auto inputs = [] {
    std::vector<std::string> names;
    for (UINT i = 0; i < midiInGetNumDevs(); ++i) {
      MIDIINCAPSA caps = {};
      EXPECT_EQ(midiInGetDevCapsA(i, &caps, sizeof(caps)), 0u);
      names.push_back(caps.szPname);
    }
    return names;
  };
  EXPECT_EQ(inputs(), (std::vector<std::string>{"DAW in", "MCU", "Pads"}));
  HMIDIIN old = nullptr;
  ASSERT_EQ(midiInOpen(&old, 1, reinterpret_cast<DWORD_PTR>(IgnoreInput), 0, CALLBACK_FUNCTION), 0u);
  EXPECT_TRUE(standin::Unplug("MCU"));
  EXPECT_FALSE(standin::Unplug("MCU"));
  // The devices after it moved down; its old number is another device now.
  EXPECT_EQ(inputs(), (std::vector<std::string>{"DAW in", "Pads"}));
  EXPECT_EQ(midiOutGetNumDevs(), 0u);
  HMIDIIN other = nullptr;
  EXPECT_EQ(midiInOpen(&other, 2, reinterpret_cast<DWORD_PTR>(IgnoreInput), 0, CALLBACK_FUNCTION),
            static_cast<MMRESULT>(MMSYSERR_BADDEVICEID));
  EXPECT_TRUE(standin::Plug("Keys"));
  EXPECT_TRUE(standin::Plug("MCU"));
  EXPECT_FALSE(standin::Plug("MCU"));
  EXPECT_EQ(inputs(), (std::vector<std::string>{"DAW in", "Pads", "Keys", "MCU"}));
  EXPECT_EQ(midiOutGetNumDevs(), 1u);
  // Plugged in again it opens as a new device; the port on the old one
  // stays dead.
  HMIDIIN again = nullptr;
  EXPECT_EQ(midiInOpen(&again, 3, reinterpret_cast<DWORD_PTR>(IgnoreInput), 0, CALLBACK_FUNCTION), 0u);
  EXPECT_EQ(midiInStart(old), static_cast<MMRESULT>(MMSYSERR_NODRIVER));
  EXPECT_EQ(midiInStart(again), 0u);
  EXPECT_EQ(midiInClose(again), 0u);
}

TEST_F(StandIn, ADinOutputFinishesALongMessageAtItsPaceAndSignalsItsEvent) {
  standin::AddMidiOut("Din", false, true);
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HMIDIOUT output = nullptr;
  ASSERT_EQ(midiOutOpen(&output, 0, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT), 0u);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);  // MOM_OPEN
  std::vector<char> data(100, 0x01);
  data.front() = '\xF0';
  data.back() = '\xF7';
  MIDIHDR headers[2] = {};
  for (MIDIHDR& header : headers) {
    header.lpData = data.data();
    header.dwBufferLength = static_cast<DWORD>(data.size());
    midiOutPrepareHeader(output, &header, sizeof(MIDIHDR));
  }
  const Clock::time_point start = Clock::now();
  midiOutLongMsg(output, &headers[0], sizeof(MIDIHDR));
  midiOutLongMsg(output, &headers[1], sizeof(MIDIHDR));
  EXPECT_EQ(headers[0].dwFlags & MHDR_DONE, 0u);
  EXPECT_EQ(midiOutUnprepareHeader(output, &headers[0], sizeof(MIDIHDR)),
            static_cast<MMRESULT>(MIDIERR_STILLPLAYING));
  EXPECT_EQ(midiOutClose(output), static_cast<MMRESULT>(MIDIERR_STILLPLAYING));
  // 100 bytes take 32 ms; the second message follows the first.
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  EXPECT_GE(Clock::now() - start, std::chrono::microseconds(32000));
  EXPECT_NE(headers[0].dwFlags & MHDR_DONE, 0u);
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  EXPECT_GE(Clock::now() - start, std::chrono::microseconds(64000));
  EXPECT_NE(headers[1].dwFlags & MHDR_DONE, 0u);
  EXPECT_EQ(midiOutClose(output), 0u);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);  // MOM_CLOSE
  CloseHandle(event);
}

}  // namespace
