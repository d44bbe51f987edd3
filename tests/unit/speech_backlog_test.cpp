#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "speech/speech_backlog.h"
#include "speech/utterance_queue.h"

namespace {

// A request written as one word and its texts:
//   "say A"        an utterance
//   "int A"        an interrupting one
//   "led5 A B"     one about subject 5 ("led5!" one that interrupts too)
//   "report A"     a report
//   "script A"     a JAWS script
//   "find"         a look-up of the reader that speaks
SpeechRequest Request(const std::string& description) {
  std::istringstream words(description);
  std::string kind;
  words >> kind;
  SpeechRequest request;
  std::vector<std::string> texts;
  for (std::string word; words >> word;) texts.push_back(word);
  if (kind == "script") {
    request.kind = RequestKind::RunScript;
    request.text = texts.at(0);
    return request;
  }
  if (kind == "find") {
    request.kind = RequestKind::FindReader;
    return request;
  }
  for (const std::string& text : texts) request.utterance.Then(text);
  if (kind == "int") request.utterance.Interrupting();
  if (kind == "report") request.utterance.AsReport();
  if (kind.rfind("led", 0) == 0) {
    const bool interrupting = kind.back() == '!';
    request.utterance.About(static_cast<SpeechSubject>(std::stoi(kind.substr(3)))).Interrupting(interrupting);
  }
  return request;
}

// What a taken request is, as the table writes it; "!" marks an interrupt.
std::string Describe(const SpeechRequest& request) {
  switch (request.kind) {
    case RequestKind::RunScript: return "script " + request.text;
    case RequestKind::FindReader: return "find reader";
    case RequestKind::Say: break;
  }
  std::string text = request.utterance.Interrupts() ? "!" : "";
  for (std::size_t i = 0; i < request.utterance.Count(); ++i) text += (i ? " " : "") + request.utterance.Text(i);
  return text;
}

std::vector<std::string> Delivered(SpeechBacklog& backlog) {
  std::vector<std::string> delivered;
  SpeechRequest request;
  while (backlog.TakeFront(&request)) delivered.push_back(Describe(request));
  return delivered;
}

TEST(SpeechBacklog, WhatWaitsIsJudgedAgainstTheNewest) {
  struct Case {
    const char* what;
    std::vector<std::string> added;
    std::vector<std::string> delivered;
  };
  const Case cases[] = {
      {"plain speech keeps its order", {"say a", "say b", "say c"}, {"a", "b", "c"}},
      {"an interrupt makes what waits before it moot", {"say a", "led1 b c", "int d", "say e"}, {"!d", "e"}},
      {"scripts, look-ups and reports survive an interrupt in their order",
       {"say a", "script s", "report r", "find", "say b", "int c"},
       {"script s", "r", "find reader", "!c"}},
      {"a newer state replaces the older in its place",
       {"led8 solo1 lit", "led16 mute1 lit", "led8 solo1 off"},
       {"solo1 off", "mute1 lit"}},
      {"a state replaced many times is said once, newest",
       {"led8 a lit", "led8 a off", "led8 a lit", "led8 a off"},
       {"a off"}},
      {"other subjects and plain speech are left alone",
       {"led8 a lit", "say x", "led9 b lit", "led8 a off"},
       {"a off", "x", "b lit"}},
      {"an interrupting state after an older one of its subject moots it",
       {"say x", "led3 old", "led3! new"},
       {"!new"}},
      {"an older interrupting state replaced still interrupts",
       {"say x", "led3! old", "led3 new", "say y"},
       {"!new", "y"}},
  };
  for (const Case& c : cases) {
    SpeechBacklog backlog;
    for (const std::string& description : c.added) backlog.Add(Request(description));
    EXPECT_EQ(Delivered(backlog), c.delivered) << c.what;
  }
}

TEST(SpeechBacklog, WhenFullTheOldestSpeechGoesNeverScriptsLookUpsReportsOrTheNewest) {
  SpeechBacklog backlog;
  backlog.Add(Request("script first"));
  backlog.Add(Request("report lost-data"));
  backlog.Add(Request("find"));
  const std::size_t total = SpeechBacklog::kSpeechCapacity + 40;
  for (std::size_t i = 0; i < total; ++i) backlog.Add(Request("say " + std::to_string(i)));
  const std::vector<std::string> delivered = Delivered(backlog);
  ASSERT_EQ(delivered.size(), SpeechBacklog::kSpeechCapacity + 3);
  EXPECT_EQ(delivered[0], "script first");
  EXPECT_EQ(delivered[1], "lost-data");
  EXPECT_EQ(delivered[2], "find reader");
  EXPECT_EQ(delivered[3], "40");
  EXPECT_EQ(delivered.back(), std::to_string(total - 1));
}

TEST(SpeechBacklog, ADroppedRequestGivesBackItsAskersTicket) {
  SpeechBacklog backlog;
  SpeechRequest asked = Request("say from-the-window");
  asked.ticket = 7;
  EXPECT_EQ(backlog.Add(std::move(asked)), 0u);
  EXPECT_EQ(backlog.Add(Request("int turn")), 7u);

  SpeechRequest replaced = Request("led2 a");
  replaced.ticket = 8;
  backlog.Add(std::move(replaced));
  EXPECT_EQ(backlog.Add(Request("led2 b")), 8u);

  SpeechRequest cleared = Request("script s");
  cleared.ticket = 9;
  backlog.Add(std::move(cleared));
  EXPECT_EQ(backlog.Clear(), 9u);
  EXPECT_TRUE(backlog.Empty());
}

TEST(UtteranceQueue, NothingIsLostWhenTheRingIsFullAndTheOrderIsKept) {
  UtteranceQueue queue;
  const std::size_t total = UtteranceQueue::kCapacity * 3 + 5;
  for (std::size_t i = 0; i < total; ++i) queue.Add(Request("say " + std::to_string(i)));
  EXPECT_TRUE(queue.Pending());
  std::vector<SpeechRequest> taken;
  queue.TakeAll(&taken);
  ASSERT_EQ(taken.size(), total);
  for (std::size_t i = 0; i < total; ++i) EXPECT_EQ(taken[i].utterance.Text(0), std::to_string(i)) << i;
  EXPECT_FALSE(queue.Pending());
  // The ring is used again once the list beside it has been taken.
  queue.Add(Request("say again"));
  taken.clear();
  queue.TakeAll(&taken);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].utterance.Text(0), "again");
}

}  // namespace
