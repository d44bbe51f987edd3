// Shared between the stand-in's source files; not for the program.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <objbase.h>

#include <string>
#include <vector>

namespace standin {
namespace detail {

// Work the simulator waits for. Whoever hands work over calls Begin first;
// whoever finishes it calls End. Both only release, so two threads that hand
// work to the same place are not ordered by it (ThreadSanitizer still sees
// their races); the simulator acquires when it reads.
class Activity {
 public:
  void Begin() { started.fetch_add(1, std::memory_order_release); }
  void End() { finished.fetch_add(1, std::memory_order_release); }
  // Idle when everything begun has ended. Finished is read first: it never
  // passes started, so equal values mean both were equal when it was read.
  bool Idle(std::uint64_t* token) const {
    const std::uint64_t done = finished.load(std::memory_order_acquire);
    *token = started.load(std::memory_order_acquire);
    return done == *token;
  }

 private:
  std::atomic<std::uint64_t> started{0};
  std::atomic<std::uint64_t> finished{0};
};

// A thread the simulator knows: the program's own threads and the inputs'
// callback threads. Boxes counts the message boxes it stands in.
struct ThreadMark {
  Activity activity;
  std::atomic<int> boxes{0};
  bool Idle(std::uint64_t* token) const { return activity.Idle(token) || boxes.load(std::memory_order_acquire) > 0; }
};
// The calling thread's mark; null on threads the stand-in did not start
// (the user-interface thread, a test's own thread).
ThreadMark* CurrentThreadMark();
void SetCurrentThreadMark(ThreadMark* mark);

// One look at everything the simulator waits for. WaitUntilIdle looks twice:
// when both looks find all idle with the same tokens, nothing was handed any
// work in between, so all was idle at once.
struct IdleScan {
  bool idle = true;
  std::vector<std::uint64_t> tokens;
  void Add(bool entryIdle, std::uint64_t token) {
    idle = idle && entryIdle;
    tokens.push_back(token);
  }
  void Add(const Activity& activity) {
    std::uint64_t token = 0;
    const bool entryIdle = activity.Idle(&token);
    Add(entryIdle, token);
  }
};
void ScanThreads(IdleScan& scan);
void ScanWinmm(IdleScan& scan);
void ScanUser32(IdleScan& scan);
// Message boxes standing on threads without a mark.
extern std::atomic<int> unmarkedBoxes;
// Sends WM_DEVICECHANGE with DBT_DEVNODES_CHANGED to every top-level window
// of the program, as Windows does when a device comes or goes.
void SendDeviceChange();

// The knob of `reader-delay`: a screen reader's or speech server's call
// takes this long.
void ReaderCallDelay();

// A call of a screen reader's library (readers.cpp), which every file name
// of its row in the table of readers hands out (libraries.cpp).
struct ReaderExport {
  const char* kind;
  const char* name;
  FARPROC address;
};
extern const ReaderExport kReaderExports[];
extern const std::size_t kReaderExportCount;

// Files (files.cpp): the host path of a Windows path; closes a file handle
// (false when the handle is not an open file, CloseHandle then looks on).
std::string HostPath(const WCHAR* windowsPath);
bool CloseFile(HANDLE handle);
// Whether another program holds the file open without sharing it.
bool FileHeld(const std::string& hostPath);

// Each library's part of Reset().
void ResetWinmm();
void ResetRegistry();
void ResetUser32();
void ResetReaders();
void ResetKernel32();
void ResetSayTools();
void ResetXmlLite();
void ResetThreads();
void ResetCodePages();
void ResetLibraries();
void ResetAutomationObjects();
void ResetFiles();

// The "Say.Tools" server (saytools.cpp), as ole32 finds it: its class id
// when the program id names it and it is registered; a new object of it.
bool SayToolsClassId(const std::u16string& progId, CLSID* classId);
HRESULT CreateSayToolsObject(REFCLSID classId, REFIID iid, void** object);

// The automation objects of JAWS and SAPI (jaws_api.cpp, sapi_voice.cpp),
// found the same way.
bool JawsApiClassId(const std::u16string& progId, CLSID* classId);
HRESULT CreateJawsApiObject(REFCLSID classId, REFIID iid, void** object);
bool SapiVoiceClassId(const std::u16string& progId, CLSID* classId);
HRESULT CreateSapiVoice(REFCLSID classId, REFIID iid, void** object);

// "C:\\TallyvoxLite\\TallyvoxLite.exe" unless a test set another.
const std::string& ModuleFileName();

// The program's compiled resources (a .res file), generated at build time.
extern const unsigned char kProgramResources[];
extern const std::size_t kProgramResourcesSize;
// Whether the program's resources hold one of this type and numeric id.
bool HasProgramResource(WORD type, int id);

}  // namespace detail

void AppendMidiErrorTexts(std::vector<std::string>& texts);
void AppendSystemMessages(std::vector<std::string>& texts);
}  // namespace standin
