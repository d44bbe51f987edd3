#include "speech/window_eyes.h"

#include <windows.h>

#include "speech/reader_table.h"
#include "speech/speech_server.h"

namespace {

constexpr const ReaderRow& kRow = ReaderRowOf("window-eyes");

bool IsRunning() { return FindWindowA(kRow.windowClasses[0], kRow.windowTitle) != nullptr; }

void Say(const std::string& text, bool) { SayThroughServer(text, "WESay"); }

}  // namespace

namespace window_eyes {

const ReaderDriver kDriver = {kRow.name, IsRunning, Say, nullptr, nullptr, nullptr};

}  // namespace window_eyes
