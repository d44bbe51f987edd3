#include "speech/window_eyes.h"

#include <windows.h>

#include "speech/speech_server.h"

namespace {

constexpr const char* kWindowClass = "GWMExternalControl";
constexpr const char* kWindowTitle = "External Control";

bool IsRunning() { return FindWindowA(kWindowClass, kWindowTitle) != nullptr; }

void Say(const std::string& text, bool) { SayThroughServer(text, "WESay"); }

}  // namespace

namespace window_eyes {

const ReaderDriver kDriver = {"Window-Eyes", IsRunning, Say, nullptr, nullptr, nullptr};

}  // namespace window_eyes
