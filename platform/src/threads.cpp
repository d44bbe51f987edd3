// kernel32: threads, events, waits and critical sections, and the
// simulator's wait until everything the program does has come to rest.
//
// Every event and thread object has a lock of its own; no lock is shared by
// objects, so two MIDI inputs that signal different events are not ordered
// by the stand-in. A wait with an INFINITE timeout on a thread the stand-in
// started counts as idle; whoever releases such a waiter marks it busy
// before it wakes, so the simulator never sees a moment of false rest
// between "event set" and "thread running".
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "internal.h"
#include "standin.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kLiveObject = 0x4B4F424A;
constexpr std::uint32_t kClosedObject = 0xDEADD00D;

struct Waiter {
  std::mutex mutex;
  std::condition_variable wake;
  bool woken = false;
  // Set when the waiter counts as idle: its wakener begins its activity.
  standin::detail::ThreadMark* idleMark = nullptr;
};

enum class Kind { Event, Thread };

}  // namespace

struct StandInKernelObject {
  std::atomic<std::uint32_t> magic{kLiveObject};
  Kind kind = Kind::Event;
  std::mutex mutex;
  bool manualReset = true;
  bool signalled = false;
  std::vector<Waiter*> waiters;
  // Threads only.
  standin::detail::ThreadMark mark;
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID parameter = nullptr;
  DWORD threadId = 0;
  DWORD exitCode = STILL_ACTIVE;
  std::thread worker;

  // At the end of the process: a thread that has ended is joined, one the
  // program left running (standing in a box, say) is let go.
  ~StandInKernelObject() {
    if (!worker.joinable()) return;
    bool ended = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      ended = signalled;
    }
    if (ended) {
      worker.join();
    } else {
      worker.detach();
    }
  }
};

struct StandInCriticalSection {
  std::recursive_mutex lock;
};

namespace standin {
namespace detail {
std::atomic<int> unmarkedBoxes{0};
}  // namespace detail
}  // namespace standin

namespace {

using Object = StandInKernelObject;

// Objects live until Reset, so a closed handle is answered with
// ERROR_INVALID_HANDLE instead of touching freed memory. The lock guards the
// list only: creating and closing, never waiting or signalling.
std::mutex objectsMutex;
std::vector<std::unique_ptr<Object>> objects;
std::atomic<DWORD> nextThreadId{0x1000};
thread_local standin::detail::ThreadMark* currentMark = nullptr;
thread_local DWORD currentThreadId = 0;

Object* Live(HANDLE handle) {
  Object* object = static_cast<Object*>(handle);
  if (object == nullptr || object->magic.load(std::memory_order_acquire) != kLiveObject) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return object;
}

Object* NewObject(Kind kind) {
  std::lock_guard<std::mutex> lock(objectsMutex);
  objects.push_back(std::make_unique<Object>());
  objects.back()->kind = kind;
  return objects.back().get();
}

// Wakes one waiter unless something else woke it first; true when this call
// did. Called with the object's lock held.
bool Wake(Waiter* waiter) {
  std::lock_guard<std::mutex> lock(waiter->mutex);
  if (waiter->woken) return false;
  waiter->woken = true;
  if (waiter->idleMark != nullptr) waiter->idleMark->activity.Begin();
  waiter->wake.notify_one();
  return true;
}

// The object turned signalled: a manual-reset event or an ended thread wakes
// every waiter, an auto-reset event one.
void WakeWaitersLocked(Object* object) {
  for (Waiter* waiter : object->waiters) {
    if (Wake(waiter) && !object->manualReset) return;
  }
}

// Takes the signal, when waiting on the object may take it.
void ConsumeLocked(Object* object) {
  if (object->kind == Kind::Event && !object->manualReset) object->signalled = false;
}

// With every object's lock held: the index of the object that satisfies the
// wait (0 for wait-all), after taking its signal; -1 when none does yet.
int TrySatisfyLocked(const std::vector<Object*>& list, bool waitAll) {
  if (waitAll) {
    for (Object* object : list) {
      if (!object->signalled) return -1;
    }
    for (Object* object : list) ConsumeLocked(object);
    return 0;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i]->signalled) continue;
    ConsumeLocked(list[i]);
    return static_cast<int>(i);
  }
  return -1;
}

// Locks the objects in address order, the one order every waiter uses.
class LockAll {
 public:
  explicit LockAll(const std::vector<Object*>& list) : sorted(list) {
    std::sort(sorted.begin(), sorted.end());
    for (Object* object : sorted) object->mutex.lock();
  }
  ~LockAll() {
    for (auto object = sorted.rbegin(); object != sorted.rend(); ++object) (*object)->mutex.unlock();
  }
  LockAll(const LockAll&) = delete;
  LockAll& operator=(const LockAll&) = delete;

 private:
  std::vector<Object*> sorted;
};

void Deregister(const std::vector<Object*>& list, Waiter* waiter) {
  for (Object* object : list) {
    auto& waiters = object->waiters;
    waiters.erase(std::remove(waiters.begin(), waiters.end(), waiter), waiters.end());
  }
}

DWORD Wait(const std::vector<Object*>& list, bool waitAll, DWORD milliseconds) {
  const bool infinite = milliseconds == INFINITE;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : milliseconds);
  standin::detail::ThreadMark* mark = infinite ? currentMark : nullptr;
  Waiter waiter;
  for (;;) {
    {
      LockAll locked(list);
      const int satisfied = TrySatisfyLocked(list, waitAll);
      if (satisfied >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(satisfied);
      if (!infinite && Clock::now() >= deadline) return WAIT_TIMEOUT;
      waiter.woken = false;
      waiter.idleMark = mark;
      for (Object* object : list) object->waiters.push_back(&waiter);
      // Idle from here on; a wakener needs one of these locks, so it comes
      // after this and begins the activity again.
      if (mark != nullptr) mark->activity.End();
    }
    {
      std::unique_lock<std::mutex> lock(waiter.mutex);
      if (infinite) {
        waiter.wake.wait(lock, [&] { return waiter.woken; });
      } else {
        waiter.wake.wait_until(lock, deadline, [&] { return waiter.woken; });
      }
    }
    LockAll locked(list);
    Deregister(list, &waiter);
  }
}

void RunThread(Object* thread) {
  currentMark = &thread->mark;
  currentThreadId = thread->threadId;
  const DWORD code = thread->start(thread->parameter);
  {
    std::lock_guard<std::mutex> lock(thread->mutex);
    thread->exitCode = code;
    thread->signalled = true;
    WakeWaitersLocked(thread);
  }
  thread->mark.activity.End();
}

void Scan(standin::detail::IdleScan& scan, bool withUser) {
  if (withUser) standin::detail::ScanUser32(scan);
  standin::detail::ScanThreads(scan);
  standin::detail::ScanWinmm(scan);
}

void WaitForIdle(bool withUser) {
  // Polled: a lock or condition shared with every thread would order them
  // all and hide their races.
  for (int round = 0;; ++round) {
    standin::detail::IdleScan first;
    Scan(first, withUser);
    if (first.idle) {
      standin::detail::IdleScan second;
      Scan(second, withUser);
      if (second.idle && second.tokens == first.tokens) break;
    }
    if (round < 50) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  standin::FlushTrace();
}

}  // namespace

namespace standin {

void WaitUntilIdle() { WaitForIdle(true); }

void WaitUntilThreadsIdle() { WaitForIdle(false); }

namespace detail {

ThreadMark* CurrentThreadMark() { return currentMark; }
void SetCurrentThreadMark(ThreadMark* mark) { currentMark = mark; }

void ScanThreads(IdleScan& scan) {
  std::lock_guard<std::mutex> lock(objectsMutex);
  for (const auto& object : objects) {
    if (object->kind != Kind::Thread) continue;
    std::uint64_t token = 0;
    const bool idle = object->mark.Idle(&token);
    scan.Add(idle, token);
  }
}

void ResetThreads() {
  std::vector<std::unique_ptr<Object>> old;
  {
    std::lock_guard<std::mutex> lock(objectsMutex);
    old.swap(objects);
  }
  bool running = false;
  for (const auto& object : old) {
    if (object->kind != Kind::Thread) continue;
    std::lock_guard<std::mutex> lock(object->mutex);
    running = running || !object->signalled;
  }
  for (auto& object : old) {
    if (object->kind != Kind::Thread) continue;
    if (running) {
      object->worker.detach();
    } else {
      object->worker.join();
    }
  }
  // A thread the program left running may still use any object: keep them.
  if (running) {
    for (auto& object : old) object.release();
  }
  unmarkedBoxes.store(0);
}

}  // namespace detail
}  // namespace standin

HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId) {
  (void)security;
  (void)stackSize;
  // Suspended creation is not modelled: refuse it rather than run at once.
  if (start == nullptr || flags != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Object* thread = NewObject(Kind::Thread);
  thread->start = start;
  thread->parameter = parameter;
  thread->threadId = nextThreadId.fetch_add(4);
  thread->mark.activity.Begin();
  if (threadId != nullptr) *threadId = thread->threadId;
  thread->worker = std::thread(RunThread, thread);
  return thread;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
  Object* thread = Live(handle);
  if (thread == nullptr || thread->kind != Kind::Thread || exitCode == nullptr) {
    if (thread != nullptr) SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(thread->mutex);
  *exitCode = thread->exitCode;
  return TRUE;
}

DWORD GetCurrentThreadId() {
  if (currentThreadId == 0) currentThreadId = nextThreadId.fetch_add(4);
  return currentThreadId;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name) {
  (void)security;
  // Named events are shared between processes; nothing here needs them.
  if (name != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Object* event = NewObject(Kind::Event);
  event->manualReset = manualReset != FALSE;
  event->signalled = initialState != FALSE;
  return event;
}

BOOL SetEvent(HANDLE handle) {
  Object* event = Live(handle);
  if (event == nullptr || event->kind != Kind::Event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(event->mutex);
  event->signalled = true;
  WakeWaitersLocked(event);
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  Object* event = Live(handle);
  if (event == nullptr || event->kind != Kind::Event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(event->mutex);
  event->signalled = false;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  if (standin::detail::CloseFile(handle)) return TRUE;
  Object* object = Live(handle);
  if (object == nullptr) return FALSE;
  std::uint32_t live = kLiveObject;
  if (!object->magic.compare_exchange_strong(live, kClosedObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<Object*> list;
  for (DWORD i = 0; i < count; ++i) {
    Object* object = Live(handles[i]);
    if (object == nullptr) return WAIT_FAILED;
    // Windows refuses the same object twice in one wait.
    if (std::find(list.begin(), list.end(), object) != list.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    list.push_back(object);
  }
  return Wait(list, waitAll != FALSE, milliseconds);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  section->standInLock = new StandInCriticalSection();
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  static_cast<StandInCriticalSection*>(section->standInLock)->lock.lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  static_cast<StandInCriticalSection*>(section->standInLock)->lock.unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  delete static_cast<StandInCriticalSection*>(section->standInLock);
  section->standInLock = nullptr;
}
