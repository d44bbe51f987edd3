// tvx-sim: runs the program on the host stand-in, driven by a scenario, and
// prints the trace of everything the outside world could observe.
#include <windows.h>
#include <mmsystem.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "app/surface_bridge.h"
#include "scenario.h"
#include "standin.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

namespace {

constexpr const char* kMainWindowTitle = "Tallyvox Lite";
// The folder of the program's own file.
const std::string kProgramFolder = "C:\\TallyvoxLite";
// The user's own folder of the program, where its names file lies.
const std::string kUserFolder = std::string(standin::kAppDataFolder) + "\\Tallyvox Lite";

// The scenario's names for the server's states; the parser admits no others.
standin::SayToolsState SayToolsState(const std::string& name) {
  if (name == "missing") return standin::SayToolsState::Missing;
  if (name == "uncreatable") return standin::SayToolsState::Uncreatable;
  if (name == "no-dispatch") return standin::SayToolsState::NoDispatch;
  if (name == "unknown-name") return standin::SayToolsState::UnknownName;
  if (name == "fails") return standin::SayToolsState::Fails;
  return standin::SayToolsState::Ok;
}

bool Has(const std::vector<std::string>& args, const char* word) {
  return args.size() == 2 && args[1] == word;
}

class Simulation {
 public:
  explicit Simulation(std::filesystem::path scenarioFolder) : folder(std::move(scenarioFolder)) {}

  void Run(const std::vector<Command>& commands) {
    for (const Command& command : commands) {
      Execute(command);
      NoteProgramEnd();
    }
    if (running) {
      // Nobody is left to answer a held box: the user does, then closes.
      standin::SetBoxesHeld(false);
      while (standin::AnswerBox()) standin::WaitUntilIdle();
      NoteProgramEnd();
    }
    if (running) {
      CloseMainWindow();
      NoteProgramEnd();
    }
  }

 private:
  void Execute(const Command& command) {
    const std::string& name = command.name;
    const auto& args = command.args;
    if (name == "midi-in") {
      standin::AddMidiIn(args[0], Has(args, "busy"), Has(args, "din"), Has(args, "absent"));
    } else if (name == "midi-out") {
      standin::AddMidiOut(args[0], Has(args, "busy"), Has(args, "din"), Has(args, "absent"));
    } else if (name == "setting") {
      Setting(command);
    } else if (name == "codepage") {
      standin::SetCodePage(static_cast<UINT>(std::stoul(args[0])));
    } else if (name == "thread-codepage") {
      standin::SetThreadCodePage(static_cast<UINT>(std::stoul(args[0])));
    } else if (name == "registry") {
      standin::SetRegistryDword(args[0], static_cast<DWORD>(std::stoull(args[1])));
    } else if (name == "registry-unavailable") {
      standin::SetRegistryUnavailable(true);
    } else if (name == "file") {
      WriteFile(args[0], command.content);
    } else if (name == "file-hex") {
      WriteFile(args[0], std::string(command.bytes.begin(), command.bytes.end()));
    } else if (name == "program-file") {
      WriteFileAt(standin::HostPath(kProgramFolder + "\\" + args[0]), command.content);
    } else if (name == "user-file") {
      WriteUserFile(args[0], command.content);
    } else if (name == "user-file-hex") {
      WriteUserFile(args[0], std::string(command.bytes.begin(), command.bytes.end()));
    } else if (name == "user-folder") {
      // Made first, as the Wine rig must make it to refuse it.
      std::error_code ignored;
      std::filesystem::create_directories(UserFile("x").parent_path(), ignored);
      standin::SetFolderReadOnly(kUserFolder, args[0] == "read-only");
    } else if (name == "hold-user-file" || name == "release-user-file") {
      // Only a file that is there can be held open.
      std::error_code ignored;
      const bool there = std::filesystem::exists(UserFile(args[0]), ignored);
      standin::SetFileHeld(kUserFolder + "\\" + args[0], name == "hold-user-file" && there);
    } else if (name == "show-user-file") {
      ShowUserFile(args[0]);
    } else if (name == "type") {
      standin::TypeIntoControl(standin::OpenDialog(), std::stoi(args[0]), args[1]);
    } else if (name == "reader") {
      standin::Readers readers;
      for (const std::string& kind : args) {
        for (std::size_t row = 0; row < kReaderCount; ++row) {
          readers.*standin::kReaderFlags[row] |= kind == kReaderRows[row].kind;
        }
      }
      standin::SetReaders(readers);
    } else if (name == "saytools") {
      standin::SetSayTools(SayToolsState(args[0]));
    } else if (name == "library") {
      standin::SetLibraryPresent(args[0], args[1] == "present");
    } else if (name == "jaws-api") {
      standin::SetJawsApi(args[0] == "ok");
    } else if (name == "sapi") {
      standin::SetSapiVoice(args[0] == "ok");
    } else if (name == "start") {
      Start();
    } else if (name == "daw") {
      standin::DeliverMidi(PortInput(true), command.bytes);
    } else if (name == "surface") {
      standin::DeliverMidi(PortInput(false), command.bytes);
    } else if (name == "in") {
      standin::DeliverMidi(standin::OpenMidiIn(args[0]), command.bytes);
    } else if (name == "event") {
      standin::DeliverEvent(PortInput(args[0] == "daw"), static_cast<UINT>(std::stoul(args[1])));
    } else if (name == "menu") {
      PostToMainWindow(WM_COMMAND, static_cast<WPARAM>(std::stoul(args[0])));
    } else if (name == "select") {
      standin::SelectListItem(standin::OpenDialog(), std::stoi(args[0]), std::stoi(args[1]));
    } else if (name == "press") {
      standin::PressDialogButton(standin::OpenDialog(), std::stoi(args[0]));
    } else if (name == "close") {
      CloseMainWindow();
    } else if (name == "burst") {
      standin::Burst(PortInput(args[0] == "daw"), std::stoi(args[1]), static_cast<unsigned>(std::stoul(args[2])),
                     command.bytes);
    } else if (name == "unplug") {
      standin::Unplug(args[0]);
    } else if (name == "plug") {
      standin::Plug(args[0]);
    } else if (name == "boxes") {
      standin::SetBoxesHeld(args[0] == "hold");
    } else if (name == "answer") {
      standin::AnswerBox(args.empty() ? 0 : BoxButton(args[0]));
    } else if (name == "reader-delay") {
      standin::SetReaderDelay(static_cast<unsigned>(std::stoul(args[0])));
    } else if (name == "timeline") {
      RunTimeline(command.timeline);
    } else if (name == "wait") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoul(args[0])));
    }
    if (running) standin::WaitUntilIdle();
  }

  // Each line's time counts from the line before it; a port that is closed,
  // or a device that no port has open, receives nothing.
  void RunTimeline(const std::vector<TimedLine>& lines) {
    std::vector<standin::TimedMessage> messages;
    std::uint64_t at = 0;
    for (const TimedLine& line : lines) {
      at += line.afterMicroseconds;
      HMIDIIN input = line.target == TimedTarget::Device ? standin::OpenMidiIn(line.device)
                                                          : PortInput(line.target == TimedTarget::Daw);
      if (input != nullptr) messages.push_back(standin::TimedMessage{input, at, line.bytes});
    }
    standin::Timeline(messages);
  }

  // A quoted value is a REG_SZ, stored with its terminating zero as
  // Windows stores one; anything else a REG_DWORD.
  static void Setting(const Command& command) {
    const auto& args = command.args;
    if (command.quoted[2]) {
      std::vector<std::uint8_t> bytes(args[2].begin(), args[2].end());
      bytes.push_back(0);
      standin::SetSetting(args[0], args[1], REG_SZ, bytes);
      return;
    }
    const auto number = static_cast<DWORD>(std::stoull(args[2]));
    std::vector<std::uint8_t> bytes(4);
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(number >> (8 * i));
    standin::SetSetting(args[0], args[1], REG_DWORD, bytes);
  }

  void WriteFile(const std::string& name, const std::string& content) {
    std::ofstream file(folder / name, std::ios::binary);
    file << content;
  }

  // In the user's folder under the application-data folder, made when
  // needed.
  static std::filesystem::path UserFile(const std::string& name) {
    return standin::HostPath(std::string(kUserFolder) + "\\" + name);
  }

  static void WriteUserFile(const std::string& name, const std::string& content) {
    WriteFileAt(UserFile(name), content);
  }

  static void WriteFileAt(const std::filesystem::path& path, const std::string& content) {
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream file(path, std::ios::binary);
    file << content;
  }

  // The file as it is now, a trace line for each of its lines.
  static void ShowUserFile(const std::string& name) {
    const std::string lead = "user-file " + standin::Quote(name) + " ";
    std::ifstream file(UserFile(name), std::ios::binary);
    if (!file) {
      standin::Trace(lead + "missing");
      return;
    }
    std::ostringstream read;
    read << file.rdbuf();
    const std::string content = read.str();
    if (content.empty()) standin::Trace(lead + "empty");
    std::size_t start = 0;
    while (start < content.size()) {
      std::size_t end = content.find('\n', start);
      if (end == std::string::npos) end = content.size();
      standin::Trace(lead + standin::Quote(content.substr(start, end - start)));
      start = end + 1;
    }
  }

  void Start() {
    // Windows always has the user's roaming application-data folder; only
    // the program's own folder in it may be missing.
    std::error_code ignored;
    std::filesystem::create_directories(standin::HostPath(standin::kAppDataFolder), ignored);
    standin::SetTraceTimeOrigin();
    running = true;
    uiThread = std::thread([this] {
      standin::MarkUserInterfaceThread();
      static char commandLine[] = "";
      exitCode = WinMain(nullptr, nullptr, commandLine, SW_SHOWDEFAULT);
      standin::ProgramEnded();
    });
    standin::WaitUntilIdle();
  }

  // The input that a port has open; the user-interface thread is idle here,
  // so the program's handles are stable.
  HMIDIIN PortInput(bool daw) const {
    if (!running || theBridge == nullptr) return nullptr;
    const InputPort* input = theBridge->Ports().Input(daw ? PortId::DawIn : PortId::SurfaceIn);
    return input != nullptr ? input->Handle() : nullptr;
  }

  void PostToMainWindow(UINT message, WPARAM wParam) {
    HWND window = standin::FindProgramWindow(kMainWindowTitle);
    if (window != nullptr) standin::PostToWindow(window, message, wParam, 0);
  }

  void CloseMainWindow() {
    if (!running) return;
    PostToMainWindow(WM_SYSCOMMAND, SC_CLOSE);
    standin::WaitUntilIdle();
  }

  void NoteProgramEnd() {
    if (!running || !ProgramHasEnded()) return;
    uiThread.join();
    running = false;
    standin::Trace("exit " + std::to_string(exitCode));
  }

  bool ProgramHasEnded() const {
    // WaitUntilIdle returned: either the loop waits, or start-up returned.
    return standin::HasProgramEnded();
  }


  std::filesystem::path folder;
  std::thread uiThread;
  bool running = false;
  int exitCode = 0;
};

}  // namespace

constexpr const char* kUsage =
    "usage: tvx-sim [--times] SCENARIO\n"
    "Runs the program on the host stand-in for Windows, driven by the scenario\n"
    "file, and prints its trace: every port opened and closed, every MIDI message\n"
    "sent, everything spoken, every box and dialog. --times puts the microseconds\n"
    "since start before each line. The scenario language and the trace lines are\n"
    "described in tests/scenarios/README.md.\n";

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool times = argc == 3 && std::string(argv[1]) == "--times";
  if (argc != 2 && !times) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const ParseResult parsed = ParseScenarioFile(argv[argc - 1]);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "error %d: %s\n", parsed.errorLine, parsed.error.c_str());
    return 2;
  }

  char pattern[] = "/tmp/tvx-sim-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  const std::filesystem::path folder = pattern;
  std::filesystem::current_path(folder);

  if (times) {
    standin::SetTimedTraceSink([](long long microseconds, const std::string& line) {
      std::printf("[%lld] ", microseconds);
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
    });
  } else {
    standin::SetTraceSink([](const std::string& line) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
    });
  }
  {
    Simulation simulation(folder);
    simulation.Run(parsed.commands);
  }
  std::fflush(stdout);
  if (const std::uint64_t lost = standin::LostInputBytes()) {
    std::fprintf(stderr, "tvx-sim: %llu input bytes were lost: no receive buffer was queued\n",
                 static_cast<unsigned long long>(lost));
  }
  standin::SetTraceSink(nullptr);
  std::filesystem::current_path("/");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
