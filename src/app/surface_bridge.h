// The application object: every piece of the program's state, and most of
// its operations. Exactly one exists, reached through theBridge.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/atomic_bytes.h"
#include "app/port_settings.h"
#include "midi/long_message_outbox.h"
#include "names/custom_names.h"
#include "speech/speech_output.h"
#include "surface/mcu_protocol.h"

class SurfaceBridge;
enum class DawChange : std::uint8_t;    // surface/leds.h
enum class Reaction : std::uint8_t;     // announce/reactions.h
struct NoteReactions;                   // announce/reactions.h

// The function form of a MIDI input callback.
using MidiInputCallback = void(CALLBACK*)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

// Instance data handed to the system with each input port.
struct InputContext {
  SurfaceBridge* owner = nullptr;
  std::uint32_t reserved = 0;
};

// Each input keeps several receive buffers queued, so system-exclusive data
// that arrives while one buffer is being handled still finds a buffer.
constexpr std::size_t kReceiveBuffers = 4;
constexpr std::size_t kReceiveAreaSize = 512;
using ReceiveArea = std::array<std::uint8_t, kReceiveAreaSize>;

// Bits of the reception state bytes.
constexpr std::uint8_t kSysExInProgress = 0x01;
constexpr std::uint8_t kPortClosing = 0x80;

class SurfaceBridge {
 public:
  SurfaceBridge();
  ~SurfaceBridge();
  SurfaceBridge(const SurfaceBridge&) = delete;
  SurfaceBridge& operator=(const SurfaceBridge&) = delete;

  // Stored port choices (app/surface_bridge.cpp).
  void LoadPortSettings();

  // Ports (midi/ports.cpp). Each open returns true when the port works.
  bool OpenDawInput(unsigned device);
  bool OpenSurfaceInput(unsigned device);
  bool OpenDawOutput(unsigned device);
  bool OpenSurfaceOutput(unsigned device);
  void CloseDawToSurface();
  void CloseSurfaceToDaw();
  void CloseAllPorts();

  // Routing of everything the two inputs receive (midi/routing.cpp).
  void OnDawInput(HMIDIIN handle, UINT message, DWORD_PTR param1, DWORD_PTR param2);
  void OnSurfaceInput(HMIDIIN handle, UINT message, DWORD_PTR param1, DWORD_PTR param2);

  // One short message from the DAW, already forwarded to the surface:
  // mirrored, then what it changed is spoken (announce/daw_announcements.cpp).
  void DecodeDawMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

  // Mirroring of what the DAW sends (surface/); nothing here speaks.
  DawChange MirrorDawMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  // Stores an LCD write that arrived whole in one receive buffer. Allocates
  // nothing: it runs inside the MIDI callback.
  void UpdateLcd(const std::uint8_t* message, std::uint32_t length);
  // " " + the column's 7 upper-row characters + " " + its 7 lower-row ones;
  // positions holding 0 add nothing. Columns 1 to 8.
  std::string ColumnText(int column) const;
  DawChange UpdateSegmentDigit(std::uint8_t controller, std::uint8_t value);
  int AssignmentKey() const;
  // The custom label of an assignment-display key, or the empty text.
  const std::string& FindAssignLabel(int key) const;
  const std::string& AssignmentText() const;
  std::string TimecodeText() const;

  // The user's label for a note, else its built-in name (announce/).
  std::string ControlName(std::uint8_t note) const;
  // Channel-strip summaries: the strips of one row whose LED is lit or
  // flashing, and every lit button from flip to the rude solo LED.
  void SayStripSummary(std::uint8_t first, const char* prefix) const;
  void SayArmedChannels() const;
  void SaySoloedChannels() const;
  void SayMutedChannels() const;
  void SaySelectedChannels() const;
  void SayLitButtons() const;

  // Announcing what the surface sends (announce/).
  void HandleModeSwitch(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  bool InIdMode() const;
  void AnnounceIdMode(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  void AnnounceActive(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

  // Custom names (names/custom_names.cpp). False when reading failed.
  bool LoadCustomNames(const char* path);

  std::array<std::string, kButtonLabelCount> buttonLabels;
  SpeechOutput speech;
  InputContext dawInContext;
  InputContext surfaceInContext;
  PortSettings portSettings;
  std::array<MIDIHDR, kReceiveBuffers> dawInHeader{};
  std::array<MIDIHDR, kReceiveBuffers> surfaceInHeader{};
  HMIDIIN dawIn = nullptr;
  HMIDIIN surfaceIn = nullptr;
  HMIDIOUT dawOut = nullptr;
  HMIDIOUT surfaceOut = nullptr;
  std::array<ReceiveArea, kReceiveBuffers> dawInArea{};
  std::array<ReceiveArea, kReceiveBuffers> surfaceInArea{};
  std::atomic<std::uint8_t> dawSysExState{0};
  std::atomic<std::uint8_t> surfaceSysExState{0};
  AtomicBytes<kLcdSize> lcdRows;
  AtomicBytes<kLedCount> ledStates;
  std::unique_ptr<AssignLabelNode> assignLabels;
  bool modeKeyHeld = false;
  bool idMode = false;
  AtomicBytes<kTimecodeDigits> timecodeDigits;
  AtomicBytes<kAssignDigits> assignDigits;
  // Long messages on their way out of dawOut and surfaceOut.
  LongMessageOutbox dawOutbox;
  LongMessageOutbox surfaceOutbox;

 private:
  // Speaks an LED change the DAW sent, for the LEDs whose changes are
  // spoken.
  void AnnounceLed(std::uint8_t note, LedState state);
  // Carries out one row's reaction to a note from the surface.
  void React(Reaction reaction, const NoteReactions& row, std::uint8_t note);
  void SayTimeModeWords() const;

  // The members of one input, so both inputs share one implementation.
  struct InputPort {
    HMIDIIN& handle;
    InputContext& context;
    std::array<MIDIHDR, kReceiveBuffers>& headers;
    std::array<ReceiveArea, kReceiveBuffers>& areas;
    std::atomic<std::uint8_t>& state;
    MidiInputCallback callback;
  };
  InputPort DawInput();
  InputPort SurfaceInput();
  bool OpenInput(const InputPort& port, unsigned device);
  static void CloseInput(const InputPort& port);
  static void CloseOutput(HMIDIOUT& output, LongMessageOutbox& outbox);

  // Handles one returned receive buffer; true when it held a whole
  // system-exclusive message (F0 ... F7) that arrived in this one buffer.
  static bool ForwardSysEx(std::atomic<std::uint8_t>& state, UINT message, const MIDIHDR& header,
                           HMIDIOUT output, LongMessageOutbox& outbox);
};

// The single application object; null after File/Exit destroyed it.
extern SurfaceBridge* theBridge;

// Destroys the application object, which closes all four ports, and clears
// theBridge. Nothing when it is already gone.
void DestroyBridge();

// The folder of the program's own file, ending in a backslash.
extern std::string programFolder;

void CALLBACK DawInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                               DWORD_PTR param2);
void CALLBACK SurfaceInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance,
                                   DWORD_PTR param1, DWORD_PTR param2);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
