// The host stand-in for Windows: how to drive it and what it reports.
//
// Guide for whoever extends it. The program calls the Windows API declared
// in platform/include exactly as it would on Windows; nothing in src/ knows
// it runs on the host. Each function here behaves the way the program relies
// on (platform/src has one file per system library), and everything the
// outside world could observe (a MIDI message sent, a port opened, a box
// shown, a registry value written, a screen reader asked to speak) is
// written as one trace line through Trace(). The simulator (tools/tvx-sim)
// and the tests set up the world with the functions below.
//
// Threads: the program's user-interface thread is whichever thread calls
// GetMessageA; each open MIDI input has its own driver thread that calls
// the program's callback, as the system's MIDI service does.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "speech/reader_table.h"

namespace standin {

// --- Trace ---------------------------------------------------------------
using TraceSink = std::function<void(const std::string& line)>;
// Lines go to sink; an empty sink discards them (benchmarks).
void SetTraceSink(TraceSink sink);
// Lines are collected as they happen and reach the sink at the next flush:
// WaitUntilIdle, SetTraceSink and FlushTrace flush.
void Trace(const std::string& line);
void FlushTrace();
// The same with the moment each line happened, in microseconds since the
// last SetTraceTimeOrigin (a line's moment is taken when it is traced, not
// when it is flushed). Setting either sink replaces the other.
using TimedTraceSink = std::function<void(long long microseconds, const std::string& line)>;
void SetTimedTraceSink(TimedTraceSink sink);
void SetTraceTimeOrigin();
// Whether a sink takes lines; the stand-in skips building lines nobody reads.
bool TraceEnabled();
// A narrow text in double quotes, bytes outside 20..7E as \xHH.
std::string Quote(const std::string& text);
// A wide text in double quotes, code units outside 20..7E as \uHHHH.
std::string QuoteWide(const std::u16string& text);
// Bytes as upper-case hex pairs separated by one blank.
std::string Hex(const std::uint8_t* bytes, std::size_t count);

// Every text the stand-in gives for a system error (winmm error texts,
// FormatMessageA's): trace lines carrying one may differ from Wine's.
std::vector<std::string> SystemErrorTexts();

// Forgets every device, registry value, window and reader, and every knob.
void Reset();

// --- MIDI devices ----------------------------------------------------------
// Devices of each kind are numbered from 0 in the order they are listed. A
// busy device fails to open with MMSYSERR_ALLOCATED. A din device carries
// 31,250 bits a second: an output finishes a long message (MHDR_DONE,
// MOM_DONE) 320 µs per byte after it finished the one before, and an
// input's bytes arrive no faster. Short messages go out at once on every
// device. An absent device is known but in no list until Plug.
void AddMidiIn(const std::string& name, bool busy = false, bool din = false, bool absent = false);
void AddMidiOut(const std::string& name, bool busy = false, bool din = false, bool absent = false);
// The device NAME (input, output or both) is gone from now on: it delivers
// nothing more, and every call on its ports answers MMSYSERR_NODRIVER except
// midiInClose, which answers MIDIERR_STILLPLAYING while a buffer is queued
// (forever: the reset returns none). It leaves its kind's list (the devices
// after it move down one number), and every top-level window of the program
// is sent WM_DEVICECHANGE with DBT_DEVNODES_CHANGED. What an unplugged
// output holds never finishes and is not waited for. False when no device of
// that name was listed; nothing is sent then.
bool Unplug(const std::string& name);
// The device NAME is plugged in (again): a new device at the end of each
// list of a kind the scenario knows it as, then WM_DEVICECHANGE as above.
// Ports opened on it before it was unplugged stay dead. False when it was
// listed already.
bool Plug(const std::string& name);
// Tests only: ports still open on unplugged devices give back what they
// hold, as a driver may some time after its device was removed: an input's
// queued buffers come back with nothing recorded (then midiInClose succeeds),
// an output's messages are marked done. Windows gives no such promise; by
// default nothing comes back.
void ReturnGoneBuffers();
// The next count calls of function fail with code and have no effect:
// "midiOutShortMsg", "midiOutLongMsg", "midiOutPrepareHeader" (on an open
// output), "midiInAddBuffer", "midiInStart" (on an open input),
// "midiInOpen" or "midiOutOpen" (on a listed device that is free). A call
// on a closed or unplugged port answers as it would without this.
void FailMidiCalls(const std::string& function, int count, MMRESULT code);
// The device an open input handle belongs to; empty when not open.
std::string MidiInName(HMIDIIN handle);
// The open input handle on the device NAME, one on a device still plugged
// in first; or null.
HMIDIIN OpenMidiIn(const std::string& name);
// Delivers bytes to an open input as its device would: one system-exclusive
// transmission when they begin with F0, otherwise one short message (missing
// bytes 00). Returns when the callbacks it caused have returned, or one of
// them stands in a message box.
void DeliverMidi(HMIDIIN handle, const std::vector<std::uint8_t>& bytes);
// The input's device receives bytes (as DeliverMidi takes them) count times,
// gapMicroseconds apart from now, on its own schedule; returns at once.
// WaitUntilIdle waits until everything was delivered.
void Burst(HMIDIIN handle, int count, unsigned gapMicroseconds, const std::vector<std::uint8_t>& bytes);
// Messages that reach inputs' devices at set moments: each at microseconds
// after the call, on its device's own schedule, as Burst delivers them;
// returns at once. WaitUntilIdle waits until everything was delivered.
struct TimedMessage {
  HMIDIIN input;
  std::uint64_t microseconds;
  std::vector<std::uint8_t> bytes;
};
void Timeline(const std::vector<TimedMessage>& messages);
// The input's callback receives message code with both parameters 0.
void DeliverEvent(HMIDIIN handle, UINT code);
// System-exclusive bytes that reached an open, started input and found no
// queued receive buffer (lost, as with a real driver) since the last Reset.
std::uint64_t LostInputBytes();
// Takes the first queued receive buffer off an input, as a driver does when
// it starts filling it; null when none is queued. For tests and benchmarks
// that call the callback themselves.
MIDIHDR* TakeQueuedBuffer(HMIDIIN handle);
// How many receive buffers an input has queued.
std::size_t QueuedBufferCount(HMIDIIN handle);
// How many MIDI ports (inputs and outputs) are open.
std::size_t OpenPortCount();
// Output long messages on devices that are not din complete at once unless
// this is set; then each stays pending (MHDR_DONE clear) until
// CompletePendingOutput or midiOutReset. Such held messages are not waited
// for by WaitUntilIdle.
void SetOutputHoldsLongMessages(bool hold);
void CompletePendingOutput();

// --- Timers -------------------------------------------------------------------
// Window timers (SetTimer) running now.
std::size_t RunningTimerCount();

// --- Code pages -------------------------------------------------------------
// The system's ANSI code page (CP_ACP, GetACP), 1252 by default; the thread's
// (CP_THREAD_ACP) follows it unless set on its own (0 follows again). Known:
// 1252, 1251, 65001.
void SetCodePage(UINT page);
void SetThreadCodePage(UINT page);
bool KnownCodePage(UINT page);

// For measurements: called on the sending thread with every short message
// that an output sends, as it sends it (trace or not); null stops it.
using ShortMessageObserver = void (*)(DWORD message);
void SetShortMessageObserver(ShortMessageObserver observer);

// --- Files ----------------------------------------------------------------
// The user's roaming application-data folder as SHGetFolderPathW gives it.
// Files under it are kept in the host folder set here ("AppData/Roaming"
// under the current directory of each call, unless set); every other Windows
// path is taken relative to the current directory, backslashes as
// separators (the program's folder C:\TallyvoxLite is "C:/TallyvoxLite"
// there).
constexpr const char* kAppDataFolder = "C:\\Users\\Musician\\AppData\\Roaming";
void SetAppDataHostFolder(const std::string& hostFolder);
// SHGetFolderPathW gives no folder (E_FAIL), as for a user without a profile.
void SetAppDataUnavailable(bool unavailable);
// Where the stand-in keeps the file of a Windows path.
std::string HostPath(const std::string& windowsPath);
// In the folder (a Windows path) no file can be created, replaced, renamed
// or deleted, nor the folder itself made: ERROR_ACCESS_DENIED, as Windows
// answers for a folder the user may not write. Reading is not affected.
void SetFolderReadOnly(const std::string& windowsFolder, bool readOnly);
// Another program holds the file (a Windows path) open without sharing it,
// or no longer: while it does, opening the file (to read it or to write
// it), renaming it, replacing it or deleting it fails with
// ERROR_SHARING_VIOLATION; its attributes can still be read.
void SetFileHeld(const std::string& windowsPath, bool held);
// The next count calls of function fail with code and have no effect:
// "CreateDirectoryW", "CreateFileW", "WriteFile", "FlushFileBuffers",
// "MoveFileExW", "DeleteFileW".
void FailFileCalls(const std::string& function, int count, DWORD code);
// The text as a trace shows it: the application-data folder written
// %APPDATA%, so that host and Wine traces match.
std::string TracedPaths(std::string text);

// --- Registry --------------------------------------------------------------
void SetRegistryDword(const std::string& name, DWORD value);
void SetRegistryValue(const std::string& name, DWORD type, const std::vector<std::uint8_t>& bytes);
// The program's key can be neither opened nor created.
void SetRegistryUnavailable(bool unavailable);
// Writing a value fails with ERROR_ACCESS_DENIED.
void SetRegistryWriteFails(bool fails);
// Whether the value exists; its DWORD (raw bytes, low byte first) in *value.
bool RegistryDword(const std::string& name, DWORD* value);
// A value under the program's other key SOFTWARE\Velbrook\Tallyvox\KEY
// (KEY one word, such as "Devices"); a REG_SZ's bytes end with its zero.
// Writes there are traced as `setting KEY "VALUE" N` or `setting KEY
// "VALUE" "TEXT"`.
void SetSetting(const std::string& key, const std::string& name, DWORD type, const std::vector<std::uint8_t>& bytes);
// The text of a REG_SZ value there, up to its first zero; false when there
// is no such value.
bool SettingText(const std::string& key, const std::string& name, std::string* text);

// --- Screen readers ---------------------------------------------------------
// One flag for each row of the table of readers (speech/reader_table.h),
// named by its driver: whether that reader runs. A running reader shows the
// first window of its row, or the last with modernWindow (JAWS's "JFWUI2").
#define TVX_READER_FLAG(driver, ...) bool driver = false;
struct Readers {
  TVX_READER_ROWS(TVX_READER_FLAG)
  bool modernWindow = false;
};
#undef TVX_READER_FLAG
#define TVX_READER_FLAG(driver, ...) &Readers::driver,
// The flag of each row, in the table's order.
constexpr bool Readers::*kReaderFlags[] = {TVX_READER_ROWS(TVX_READER_FLAG)};
#undef TVX_READER_FLAG
void SetReaders(const Readers& readers);
Readers RunningReaders();

// --- Program file and windows -------------------------------------------------
void SetModuleFileName(const std::string& path);
void SetWindowClassRegistrationFails(bool fails);
void SetWindowCreationFails(bool fails);
// The program's top-level window with this title, or null.
HWND FindProgramWindow(const std::string& title);
// Posts to the user-interface thread's queue.
void PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Blocks until the user-interface thread waits in GetMessageA with an empty
// queue, or has left its message loop for good (StopWaiting).
void WaitUntilIdle();
// The same without the user-interface thread, for tests that run no message
// loop: the program's own threads, the inputs and the outputs.
void WaitUntilThreadsIdle();
// Called on the thread that will run the program's start-up, before it
// does: while it waits with no time limit for a thread of the program's own
// it counts as idle, as it does while it waits for a message.
void MarkUserInterfaceThread();
// Called when the program's start-up has returned, so WaitUntilIdle stops
// waiting for a message loop.
void ProgramEnded();
// Whether ProgramEnded was called since the last Reset.
bool HasProgramEnded();

// --- Dialogs -------------------------------------------------------------------
// A dialog template of the program's compiled resources, as DialogBoxParamA
// reads it. Control classes are named as Windows names them ("Button",
// "Static", "ListBox"); texts are in the ANSI code page.
struct DialogItem {
  DWORD style = 0;
  std::string className;
  std::string text;
  int id = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
};
struct DialogTemplate {
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string title;
  WORD pointSize = 0;
  std::string font;
  std::vector<DialogItem> items;
};
// The dialog template with this resource id; false when there is none.
bool FindDialogTemplate(int id, DialogTemplate* found);
// DialogBoxParamA fails (returns -1) from now on.
void SetDialogCreationFails(bool fails);
// The modal dialog open most recently and still open, or null.
HWND OpenDialog();
// The user selects item of the list box with this id in the dialog, as a
// click or the arrow keys do (LBN_SELCHANGE follows). Nothing happens when
// there is no such list or item.
void SelectListItem(HWND dialog, int list, int item);
// The user presses the button with this id in the dialog; for 2 (IDCANCEL)
// also Escape and the close box. Posted, as the input would be.
void PressDialogButton(HWND dialog, int id);
// The user types text into the edit control with this id in the dialog: it
// takes the focus and its text becomes text (cut to its limit, cased as its
// style says), and the dialog hears EN_UPDATE and EN_CHANGE. Posted, as the
// input would be. False when there is no such enabled edit control.
bool TypeIntoControl(HWND dialog, int id, const std::string& text);
// A dialog's title; the items and the selected item (-1 for none) of one of
// its list boxes.
std::string WindowTitle(HWND window);
std::vector<std::string> ListItems(HWND dialog, int list);
int ListSelection(HWND dialog, int list);
// How far a list scrolls sideways (LB_SETHORIZONTALEXTENT), in pixels.
int ListHorizontalExtent(HWND dialog, int list);
// The text of the dialog's control with this id (as the template gave it,
// or as SetDlgItemTextA set it).
std::string ControlText(HWND dialog, int id);
// The control id of the window that has the keyboard focus; 0 when it is
// not a control of a dialog, -1 when no window has it.
int FocusedControlId();
// The owner that the last message box was given.
HWND LastMessageBoxOwner();
// Held: from now on a message box stays up, and the thread that showed it
// waits in it, until AnswerBox. Not held (the default): boxes are answered
// with their default button (Enter) at once; boxes already standing stay
// until answered.
void SetBoxesHeld(bool held);
// Answers the oldest standing box with button (IDOK, IDCANCEL, IDYES, IDNO),
// or with its default button when button is 0; false when none stands or
// the box shows no such button (it then stays).
bool AnswerBox(int button = 0);
std::size_t StandingBoxCount();

// --- Timing -------------------------------------------------------------------
// Every call into a screen reader's library or the speech server's methods
// takes this many milliseconds of real time (0 by default); no trace changes.
void SetReaderDelay(unsigned milliseconds);
// GetTickCount jumps this many milliseconds ahead, as if they had passed
// (for tests of what happens after a quiet spell); it never goes back.
void AdvanceTickCount(DWORD milliseconds);

// --- COM -------------------------------------------------------------------------
// Whether CoInitialize has been called on the calling thread.
bool ComInitializedOnThisThread();

// --- The "Say.Tools" automation server ------------------------------------------
// Ok: registered, creatable, and its methods "WESay" and "SAPISay" speak, each
// call traced as `saytools METHOD TEXT`. Missing: the program id is not
// registered. Uncreatable: no object can be created. NoDispatch: the object
// has no IDispatch. UnknownName: no member name is known. Fails: every call
// is rejected (nothing is spoken or traced).
enum class SayToolsState { Ok, Missing, Uncreatable, NoDispatch, UnknownName, Fails };
void SetSayTools(SayToolsState state);
// Server objects created and not yet released.
int LiveSayToolsObjects();

// --- XmlLite ------------------------------------------------------------------
// The nth call (from 1) of the XmlLite function or reader method NAME, such
// as "CreateXmlReader", "SetInput" or "GetPrefix", fails with code; the calls
// before and after it behave normally.
void FailXmlCall(const std::string& name, int nth, HRESULT code);

// --- The readers' libraries and automation objects ----------------------------------
// Whether the library file NAME, any file name of a row of the table of
// readers (jfwapi.dll, nvdaControllerClient32.dll, nvdaControllerClient.dll),
// is beside the program: LoadLibraryA then finds it by the full path in the
// program's folder and by its plain name; otherwise by neither. By default
// the first name of each row is there and the others are not. Whatever the
// file, its reader's calls give that reader's trace lines.
void SetLibraryPresent(const std::string& name, bool present);
// Every path or name given to LoadLibraryA, in order.
std::vector<std::string> LibraryLoadRequests();
// How many loads of the library NAME are not yet freed.
int LoadedLibraryReferences(const std::string& name);

// JAWS's automation object "FreedomSci.JawsApi": registered or not (the
// default). Its SayString(text, flush), RunScript(name), RunFunction(call)
// and StopSpeech() are traced as `jaws-api say TEXT 0|1`, `jaws-api script
// TEXT`, `jaws-api function TEXT` and `jaws-api stop`.
void SetJawsApi(bool registered);
// SAPI's automation voice "SAPI.SpVoice": registered or not (the default).
// Its Speak(text, flags) is traced as `sapi speak TEXT FLAGS`.
// For both: an object made before its component stops being registered
// refuses every call from then on (RPC_E_DISCONNECTED), even once the
// component is registered again, as after a restart.
void SetSapiVoice(bool registered);
// Objects of each created and not yet released.
int LiveJawsApiObjects();
int LiveSapiVoices();

}  // namespace standin
