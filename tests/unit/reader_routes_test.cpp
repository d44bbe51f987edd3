// How the speech router reaches each reader: the libraries looked for at
// run time, JAWS's automation object, SAPI's voice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speech/jaws.h"
#include "speech/nvda_controller.h"
#include "speech/reader_library.h"
#include "speech/speech_output.h"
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
  ReaderLibrary<Probe> probeLibrary(kProbeFiles, FindProbeCalls);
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
  ReaderLibrary<Probe> lackingLibrary(kProbeFiles, FindProbeCalls);
  EXPECT_EQ(lackingLibrary.Calls(), nullptr);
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

// With the library, JAWS speaks and runs scripts through it; its braille
// function is reached only through its automation object.
TEST_F(ReaderRoutesTest, WithTheLibraryPresentJawssAutomationObjectOnlyBrailles) {
  standin::SetJawsApi(true);
  Run(true, false);
  speech.Say(Utterance("Solo 3").Then(" lit").Interrupting());
  speech.RunReaderScript("SayLine()");
  EXPECT_EQ(TakeTrace(), (Lines{"jaws say \"Solo 3\" 1", "jaws say \" lit\" 0",
                                "jaws-api function \"BrailleString(\\\"Solo 3 lit\\\")\"", "jaws say \" \" 1",
                                "jaws script \"SayLine()\""}));
}

// Objects kept by the speech threads of earlier tests in the same process
// stay too; only this test's own count.
TEST_F(ReaderRoutesTest, WithoutTheLibraryJawsIsReachedThroughOneAutomationObject) {
  const int earlierObjects = standin::LiveJawsApiObjects();
  standin::SetLibraryPresent("jfwapi.dll", false);
  standin::SetJawsApi(true);
  Run(true, true);
  speech.Say("Caf\xE9", true);
  speech.Say("");
  speech.RunReaderScript("SayLine()");
  EXPECT_EQ(TakeTrace(), (Lines{"jaws-api say \"Caf\\u00E9\" 1", "jaws-api function \"BrailleString(\\\"Caf\\u00E9\\\")\"",
                                "jaws-api say \"\" 0", "jaws-api function \"BrailleString(\\\"\\\")\"",
                                "jaws-api stop", "jaws-api script \"SayLine()\""}));
  // One object for all of it, kept by the speech thread.
  EXPECT_EQ(standin::LiveJawsApiObjects() - earlierObjects, 1);
}

// JAWS restarted: the object kept from before fails its call, and a new one
// takes the same call, so nothing is lost.
TEST_F(ReaderRoutesTest, AJawsObjectThatFailsIsMadeAnewForTheSameCall) {
  const int earlierObjects = standin::LiveJawsApiObjects();
  standin::SetLibraryPresent("jfwapi.dll", false);
  standin::SetJawsApi(true);
  Run(true, false);
  speech.Say("Mute");
  standin::SetJawsApi(false);
  standin::SetJawsApi(true);
  speech.Say("Solo");
  EXPECT_EQ(TakeTrace(), (Lines{"jaws-api say \"Mute\" 0", "jaws-api function \"BrailleString(\\\"Mute\\\")\"",
                                "jaws-api say \"Solo\" 0", "jaws-api function \"BrailleString(\\\"Solo\\\")\""}));
  // The failed object is let go.
  EXPECT_EQ(standin::LiveJawsApiObjects() - earlierObjects, 1);
}

// The text becomes a string of JAWS's script language: nothing in it can
// end the string early or run more than the braille function.
TEST(JawsBrailleCallTest, TheTextIsEscapedForAScriptString) {
  struct Case {
    const char* text;
    const char* call;
  };
  const Case cases[] = {
      {"Solo 3 lit", "BrailleString(\"Solo 3 lit\")"},
      {"", "BrailleString(\"\")"},
      {"say \"hi\"", "BrailleString(\"say \\\"hi\\\"\")"},
      {"C:\\", "BrailleString(\"C:\\\\\")"},
      {"\")+Quit(\"", "BrailleString(\"\\\")+Quit(\\\"\")"},
      {"line\r\nnext\ttab", "BrailleString(\"line  next tab\")"},
      {"Caf\xE9", "BrailleString(\"Caf\xE9\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(jaws::BrailleCall(c.text), c.call) << c.text;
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

}  // namespace
