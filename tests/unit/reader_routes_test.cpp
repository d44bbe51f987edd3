// How the speech router reaches each reader: the libraries looked for at
// run time, JAWS's automation object, SAPI's voice.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "speech/jaws.h"
#include "speech/no_reader.h"
#include "speech/nvda.h"
#include "speech/nvda_controller.h"
#include "speech/reader_detection.h"
#include "speech/reader_library.h"
#include "speech/speech_output.h"
#include "speech/speech_server.h"
#include "test_world.h"

namespace {

using Lines = std::vector<std::string>;

// A driver's calls, listed in another order than the library exports them.
struct Probe {
  decltype(&nvdaController_brailleMessage) brailleMessage = nullptr;
  decltype(&nvdaController_speakText) speakText = nullptr;
};

void FindProbeCalls(ExportFinder& find, Probe& probe) {
  find("nvdaController_brailleMessage", probe.brailleMessage);
  find("nvdaController_speakText", probe.speakText);
}

// jfwapi.dll loads, but has neither call.
constexpr const char* kProbeFiles[] = {"jfwapi.dll", "nvdaControllerClient32.dll"};
ReaderLibrary<Probe> probeLibrary(kProbeFiles, FindProbeCalls);

// Tests that make a new world for each case, and a speech router in it.
class ReaderRouteCasesTest : public StandInTest {
 protected:
  static void Run(bool jaws, bool nvda) {
    standin::Readers readers;
    readers.jaws = jaws;
    readers.nvda = nvda;
    standin::SetReaders(readers);
  }
};

class ReaderRoutesTest : public ReaderRouteCasesTest {
 protected:
  SpeechOutput speech;
};

TEST_F(ReaderRouteCasesTest, EachLibraryIsLookedForBesideTheProgramFirstThenByName) {
  struct Case {
    const char* missing;
    const char* present;
    bool jaws;
    Lines requests;
  };
  const Case cases[] = {
      {nullptr, nullptr, true, {"C:\\TallyvoxLite\\jfwapi.dll"}},
      // JAWS cannot be reached, so NVDA's client is looked for next.
      {"jfwapi.dll", nullptr, true,
       {"C:\\TallyvoxLite\\jfwapi.dll", "jfwapi.dll", "C:\\TallyvoxLite\\nvdaControllerClient32.dll"}},
      {nullptr, nullptr, false, {"C:\\TallyvoxLite\\nvdaControllerClient32.dll"}},
      {"nvdaControllerClient32.dll", "nvdaControllerClient.dll", false,
       {"C:\\TallyvoxLite\\nvdaControllerClient32.dll", "nvdaControllerClient32.dll",
        "C:\\TallyvoxLite\\nvdaControllerClient.dll"}},
      {"nvdaControllerClient32.dll", nullptr, false,
       {"C:\\TallyvoxLite\\nvdaControllerClient32.dll", "nvdaControllerClient32.dll",
        "C:\\TallyvoxLite\\nvdaControllerClient.dll", "nvdaControllerClient.dll"}},
  };
  for (const Case& c : cases) {
    NewWorld();
    if (c.missing != nullptr) standin::SetLibraryPresent(c.missing, false);
    if (c.present != nullptr) standin::SetLibraryPresent(c.present, true);
    Run(c.jaws, !c.jaws);
    const SpeechOutput fresh;
    fresh.Say("one");
    fresh.Say("two");
    EXPECT_EQ(standin::LibraryLoadRequests(), c.requests) << c.requests.front();
  }
}

TEST_F(ReaderRouteCasesTest, AFileLackingACallIsLetGoAndEachCallIsFoundByItsName) {
  const Probe* probe = probeLibrary.Calls();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(standin::LibraryLoadRequests(),
            (Lines{"C:\\TallyvoxLite\\jfwapi.dll", "C:\\TallyvoxLite\\nvdaControllerClient32.dll"}));
  EXPECT_EQ(standin::LoadedLibraryReferences("jfwapi.dll"), 0);
  EXPECT_EQ(standin::LoadedLibraryReferences("nvdaControllerClient32.dll"), 1);
  probe->speakText(u"Mute");
  probe->brailleMessage(u"Solo");
  EXPECT_EQ(TakeTrace(), (Lines{"nvda speak \"Mute\"", "nvda braille \"Solo\""}));

  // No file has every call: none is kept.
  NewWorld();
  standin::SetLibraryPresent("nvdaControllerClient32.dll", false);
  EXPECT_EQ(probeLibrary.Calls(), nullptr);
  EXPECT_EQ(standin::LoadedLibraryReferences("jfwapi.dll"), 0);
  EXPECT_EQ(standin::LibraryLoadRequests(),
            (Lines{"C:\\TallyvoxLite\\jfwapi.dll", "C:\\TallyvoxLite\\nvdaControllerClient32.dll",
                   "nvdaControllerClient32.dll"}));
}

TEST_F(ReaderRoutesTest, TheProgramsOwnFolderIsWhereverItWasStartedFrom) {
  standin::SetModuleFileName("D:\\Music Tools\\TVX\\TallyvoxLite.exe");
  Run(true, false);
  speech.Say("Mute");
  EXPECT_EQ(standin::LibraryLoadRequests(), Lines{"D:\\Music Tools\\TVX\\jfwapi.dll"});
  EXPECT_EQ(TakeTrace(), Lines{"jaws say \"Mute\" 0"});
}

TEST_F(ReaderRoutesTest, ALibraryOnceFoundStaysLoadedForTheWholeRun) {
  Run(true, true);
  for (int i = 0; i < 3; ++i) speech.Say("Mute");
  Run(false, true);
  speech.Say("Solo");
  EXPECT_EQ(standin::LoadedLibraryReferences("jfwapi.dll"), 1);
  EXPECT_EQ(standin::LoadedLibraryReferences("nvdaControllerClient32.dll"), 1);
  EXPECT_EQ(standin::LibraryLoadRequests().size(), 2u);
}

TEST_F(ReaderRoutesTest, WithTheLibraryPresentJawssAutomationObjectIsNotUsed) {
  standin::SetJawsApi(true);
  Run(true, false);
  speech.Say("Mute", true);
  speech.RunReaderScript("SayLine()");
  EXPECT_EQ(TakeTrace(), (Lines{"jaws say \"Mute\" 1", "jaws say \" \" 1", "jaws script \"SayLine()\""}));
  EXPECT_EQ(standin::LiveJawsApiObjects(), 0);
}

TEST_F(ReaderRoutesTest, WithoutTheLibraryJawsIsReachedThroughItsAutomationObject) {
  standin::SetLibraryPresent("jfwapi.dll", false);
  standin::SetJawsApi(true);
  Run(true, true);
  EXPECT_EQ(&DetectReader(), &jaws::kDriver);
  speech.Say("Caf\xE9", true);
  speech.Say("");
  speech.RunReaderScript("SayLine()");
  EXPECT_EQ(TakeTrace(), (Lines{"jaws-api say \"Caf\\u00E9\" 1", "jaws-api say \"\" 0", "jaws-api say \" \" 1",
                                "jaws-api script \"SayLine()\""}));
  // Each message lets its object go again.
  EXPECT_EQ(standin::LiveJawsApiObjects(), 0);
}

TEST_F(ReaderRoutesTest, AJawsReachableNeitherWayCountsAsNotRunning) {
  standin::SetLibraryPresent("jfwapi.dll", false);
  Run(true, true);
  EXPECT_EQ(&DetectReader(), &nvda::kDriver);
  speech.RunReaderScript("SayLine()");
  EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(ReaderRoutesTest, AnNvdaWithoutItsClientCountsAsNotRunning) {
  standin::SetLibraryPresent("nvdaControllerClient32.dll", false);
  Run(false, true);
  EXPECT_EQ(&DetectReader(), &no_reader::kDriver);
}

// Voices of the speech threads of earlier tests in the same process are
// kept too; only this test's own count.
TEST_F(ReaderRoutesTest, SapisVoiceSpeaksAsynchronouslyAndPurgesOnInterrupt) {
  const int earlierVoices = standin::LiveSapiVoices();
  standin::SetSayTools(standin::SayToolsState::Missing);
  standin::SetSapiVoice(true);
  Run(false, false);
  speech.Say("Mute");
  speech.Say("Solo", true);
  speech.Say("");
  EXPECT_EQ(TakeTrace(), (Lines{"sapi speak \"Mute\" 1", "sapi speak \"Solo\" 3", "sapi speak \"\" 1"}));
  // One voice, kept: a voice let go would stop speaking what it was given.
  EXPECT_EQ(standin::LiveSapiVoices() - earlierVoices, 1);
}

TEST_F(ReaderRouteCasesTest, SapisVoiceStandsInOnlyForAServerThatIsNotRegistered) {
  struct Case {
    standin::SayToolsState server;
    bool voice;
    Lines trace;
  };
  const Case cases[] = {
      {standin::SayToolsState::Ok, true, {"saytools SAPISay \"Mute\""}},
      {standin::SayToolsState::Missing, true, {"sapi speak \"Mute\" 1"}},
      {standin::SayToolsState::Missing, false, {"box \"Error\" \"CLSIDFromProgID() failed\" error"}},
      {standin::SayToolsState::Uncreatable, true, {"box \"Error\" \"SayTools not registered properly\" error"}},
      {standin::SayToolsState::Fails, true,
       {"box \"AutoWrap() Error 2\" \"IDispatch::Invoke(\\\"SAPISay\\\"=00000002) failed w/err 0x80004005\" error"}},
  };
  for (const Case& c : cases) {
    NewWorld();
    ForgetShownServerFailures();
    standin::SetSayTools(c.server);
    standin::SetSapiVoice(c.voice);
    Run(false, false);
    const SpeechOutput fresh;
    fresh.Say("Mute");
    EXPECT_EQ(TakeTrace(), c.trace) << c.trace.front();
  }
}

TEST_F(ReaderRoutesTest, AVoiceThatRefusesIsLetGoAndTheServersBoxShows) {
  const int earlierVoices = standin::LiveSapiVoices();
  standin::SetSayTools(standin::SayToolsState::Missing);
  standin::SetSapiVoice(true);
  Run(false, false);
  speech.Say("Mute");
  standin::SetSapiVoice(false);
  speech.Say("Solo");
  EXPECT_EQ(TakeTrace(), (Lines{"sapi speak \"Mute\" 1", "box \"Error\" \"CLSIDFromProgID() failed\" error"}));
  EXPECT_EQ(standin::LiveSapiVoices() - earlierVoices, 0);
  standin::SetSapiVoice(true);
  speech.Say("Rec");
  EXPECT_EQ(TakeTrace(), Lines{"sapi speak \"Rec\" 1"});
}

TEST_F(ReaderRoutesTest, ThreadsSpeakingAtOnceFindTheLibraryOnce) {
  Run(false, true);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([this] {
      for (int n = 0; n < 20; ++n) EXPECT_EQ(&DetectReader(), &nvda::kDriver);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(standin::LoadedLibraryReferences("nvdaControllerClient32.dll"), 1);
}

}  // namespace
