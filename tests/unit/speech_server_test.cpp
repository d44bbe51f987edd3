#include <gtest/gtest.h>

#include <oleauto.h>

#include <string>
#include <thread>
#include <vector>

#include "speech/automation.h"
#include "speech/speech_output.h"
#include "win/wide_text.h"
#include "test_world.h"

namespace {

using Trace = std::vector<std::string>;

class SpeechServerTest : public StandInTest {
 protected:
  void Readers(bool windowEyes) {
    standin::Readers readers;
    readers.window_eyes = windowEyes;
    standin::SetReaders(readers);
  }

  SpeechOutput speech;
};

TEST_F(SpeechServerTest, WindowEyesAndSapiSpeakThroughTheirMethods) {
  Readers(true);
  speech.Say("Mute", true);
  Readers(false);
  speech.Say("Solo", true);
  speech.Say("");
  speech.Say("Caf\xE9 \x80");
  EXPECT_EQ(TakeTrace(), (Trace{"saytools WESay \"Mute\"", "saytools SAPISay \"Solo\"", "saytools SAPISay \"\"",
                                "saytools SAPISay \"Caf\\u00E9 \\u20AC\""}));
  EXPECT_EQ(standin::LiveSayToolsObjects(), 0);
}

TEST_F(SpeechServerTest, EachKindOfFailureIsShownOncePerRunAndEveryRequestTriesAgain) {
  struct Case {
    standin::SayToolsState state;
    std::string box;
  };
  const Case cases[] = {
      {standin::SayToolsState::Missing, "box \"Error\" \"CLSIDFromProgID() failed\" error"},
      {standin::SayToolsState::Uncreatable, "box \"Error\" \"SayTools not registered properly\" error"},
      {standin::SayToolsState::NoDispatch, "box \"Error\" \"Unable to obtain IDispatch pointer.\" error"},
      {standin::SayToolsState::UnknownName,
       "box \"AutoWrap 1()\" \"IDispatch::GetIDsOfNames(\\\"SAPISay\\\") failed w/err0x80020006\" error"},
      {standin::SayToolsState::Fails,
       "box \"AutoWrap() Error 2\" \"IDispatch::Invoke(\\\"SAPISay\\\"=00000002) failed w/err 0x80004005\" error"},
  };
  Readers(false);
  for (const Case& c : cases) {
    standin::SetSayTools(c.state);
    speech.Say("first");
    speech.Say("second");
    Readers(true);
    speech.Say("third");
    Readers(false);
    EXPECT_EQ(TakeTrace(), (Trace{c.box})) << c.box;
    // The server is back: the very next request reaches it.
    standin::SetSayTools(standin::SayToolsState::Ok);
    speech.Say("back");
    EXPECT_EQ(TakeTrace(), (Trace{"saytools SAPISay \"back\""})) << c.box;
    EXPECT_EQ(standin::LiveSayToolsObjects(), 0) << c.box;
  }
}

TEST_F(SpeechServerTest, AMidiThreadOnlyQueuesAndNeverEntersCom) {
  Readers(false);
  std::thread speaker([this] {
    speech.Say("from a MIDI thread");
    EXPECT_FALSE(standin::ComInitializedOnThisThread());
  });
  speaker.join();
  Settle();
  EXPECT_EQ(TakeTrace(), (Trace{"saytools SAPISay \"from a MIDI thread\""}));
}

// An IDispatch that records the one call it gets.
class RecordingDispatch final : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    namesIidIsNull = iid == IID_NULL;
    nameCount = count;
    nameLocale = locale;
    name = ToNarrow(names[0], std::char_traits<WCHAR>::length(names[0]));
    ids[0] = 42;
    return nameResult;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override {
    ++invokes;
    invokedId = id;
    invokeIidIsNull = iid == IID_NULL;
    invokeLocale = locale;
    invokeFlags = flags;
    for (UINT i = 0; i < parameters->cArgs; ++i) arguments.push_back(parameters->rgvarg[i].lVal);
    for (UINT i = 0; i < parameters->cNamedArgs; ++i) namedArguments.push_back(parameters->rgdispidNamedArgs[i]);
    resultGiven = result != nullptr;
    extrasGiven = exception != nullptr || argumentError != nullptr;
    return invokeResult;
  }

  HRESULT nameResult = S_OK;
  HRESULT invokeResult = S_OK;
  bool namesIidIsNull = false;
  UINT nameCount = 0;
  LCID nameLocale = 0;
  std::string name;
  int invokes = 0;
  DISPID invokedId = 0;
  bool invokeIidIsNull = false;
  LCID invokeLocale = 0;
  WORD invokeFlags = 0;
  std::vector<LONG> arguments;
  std::vector<DISPID> namedArguments;
  bool resultGiven = false;
  bool extrasGiven = true;
};

VARIANT Number(LONG value) {
  VARIANT variant;
  VariantInit(&variant);
  variant.lVal = value;
  return variant;
}

// The late-bound call every automation route makes: the name looked up,
// then one method call with the arguments last first, as IDispatch takes
// them, and no named arguments.
TEST_F(SpeechServerTest, ALateBoundCallLooksUpTheNameAndPassesTheArgumentsLastFirst) {
  RecordingDispatch dispatch;
  const VARIANT arguments[] = {Number(1), Number(2)};
  const CallOutcome outcome = CallMethod(&dispatch, "Volume", arguments, 2);
  EXPECT_TRUE(outcome.Succeeded());
  EXPECT_TRUE(dispatch.namesIidIsNull);
  EXPECT_EQ(dispatch.nameCount, 1u);
  EXPECT_EQ(dispatch.nameLocale, static_cast<LCID>(LOCALE_USER_DEFAULT));
  EXPECT_EQ(dispatch.name, "Volume");
  EXPECT_EQ(dispatch.invokedId, 42);
  EXPECT_TRUE(dispatch.invokeIidIsNull);
  EXPECT_EQ(dispatch.invokeLocale, static_cast<LCID>(LOCALE_SYSTEM_DEFAULT));
  EXPECT_EQ(dispatch.invokeFlags, DISPATCH_METHOD);
  EXPECT_EQ(dispatch.arguments, (std::vector<LONG>{2, 1}));
  EXPECT_TRUE(dispatch.namedArguments.empty());
  EXPECT_TRUE(dispatch.resultGiven);
  EXPECT_FALSE(dispatch.extrasGiven);
}

TEST_F(SpeechServerTest, ALateBoundCallTellsWhichStepFailed) {
  RecordingDispatch dispatch;
  dispatch.nameResult = DISP_E_UNKNOWNNAME;
  CallOutcome outcome = CallMethod(&dispatch, "WESay", nullptr, 0);
  EXPECT_FALSE(outcome.named);
  EXPECT_EQ(outcome.result, DISP_E_UNKNOWNNAME);
  EXPECT_EQ(dispatch.invokes, 0);

  dispatch.nameResult = S_OK;
  dispatch.invokeResult = E_FAIL;
  outcome = CallMethod(&dispatch, "WESay", nullptr, 0);
  EXPECT_TRUE(outcome.named);
  EXPECT_EQ(outcome.id, 42);
  EXPECT_EQ(outcome.result, E_FAIL);
}

}  // namespace
