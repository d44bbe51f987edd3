#include "speech/nvda.h"

#include <windows.h>

#include "speech/nvda_controller.h"
#include "speech/reader_library.h"
#include "speech/reader_table.h"
#include "win/wide_text.h"

namespace {

struct Client {
  decltype(&nvdaController_testIfRunning) testIfRunning = nullptr;
  decltype(&nvdaController_cancelSpeech) cancelSpeech = nullptr;
  decltype(&nvdaController_speakText) speakText = nullptr;
  decltype(&nvdaController_brailleMessage) brailleMessage = nullptr;
};

void FindCalls(ExportFinder& find, Client& client) {
  find("nvdaController_testIfRunning", client.testIfRunning);
  find("nvdaController_cancelSpeech", client.cancelSpeech);
  find("nvdaController_speakText", client.speakText);
  find("nvdaController_brailleMessage", client.brailleMessage);
}

// Current NVDA packages name the 32-bit client nvdaControllerClient.dll;
// older ones, and what users already have beside the program, use the name
// with 32, which is tried first.
constexpr const ReaderRow& kRow = ReaderRowOf("nvda");
thread_local ReaderLibrary<Client> library(kRow.libraries, FindCalls);

bool IsRunning() {
  const Client* client = library.Calls();
  return client != nullptr && client->testIfRunning() == 0;
}

void Cancel() {
  if (const Client* client = library.Calls()) client->cancelSpeech();
}

void Say(const std::string& text, bool interrupt) {
  const Client* client = library.Calls();
  if (client == nullptr) return;
  if (interrupt) client->cancelSpeech();
  client->speakText(ToWide(text).c_str());
}

void Braille(const std::string& text) {
  if (const Client* client = library.Calls()) client->brailleMessage(ToWide(text).c_str());
}

}  // namespace

namespace nvda {

const ReaderDriver kDriver = {kRow.name, IsRunning, Say, Braille, Cancel, nullptr};

}  // namespace nvda
