// Late-bound calls on automation objects: JAWS's and SAPI's, and the
// "Say.Tools" server's. The calls themselves show nothing when they fail;
// each caller decides what a failure means (a reader that is found but
// fails to speak loses the message quietly, the server's bridge shows a box).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

// Whether the program id is registered (its class id can be looked up).
bool AutomationClassRegistered(const char* progId);

// A VARIANT holding the text (ANSI code page) as a BSTR, freed with it.
class TextArgument {
 public:
  explicit TextArgument(const std::string& text);
  ~TextArgument();
  TextArgument(const TextArgument&) = delete;
  TextArgument& operator=(const TextArgument&) = delete;

  const VARIANT& Get() const { return variant; }

 private:
  VARIANT variant;
};

// What became of one late-bound call.
struct CallOutcome {
  // Of the step that ended the call: the name lookup, or the call itself.
  HRESULT result = S_OK;
  // The object knows the method's name; id is its dispatch id.
  bool named = false;
  DISPID id = 0;

  bool Succeeded() const { return SUCCEEDED(result); }
};

// Calls the method with count arguments, given first argument first; the
// arguments stay the caller's. Whatever the call returns is let go.
CallOutcome CallMethod(IDispatch* object, const char* method, const VARIANT* arguments, unsigned count);

// An automation object that the speech thread keeps across its calls, so a
// reader's object is made once rather than for every message. Each kept
// object lives in a thread_local pointer of its driver's own (the object
// belongs to the apartment of the thread that made it, and the speech
// thread of a later SpeechOutput makes its own).
class KeptObject {
 public:
  // slot: the calling thread's pointer for this class of object.
  KeptObject(IDispatch*& slot, const char* progId) : object(slot), programId(progId) {}

  // The calling thread's object, made first when it has none; null when it
  // cannot be made.
  IDispatch* Get();
  // Calls the method. An object that fails a call is let go; when it was
  // kept from before, a new one is made and gets the call once more. False
  // when no object could be made or the call failed.
  bool Call(const char* method, const VARIANT* arguments, unsigned count);
  // The same with the text (ANSI code page) as the first argument and, when
  // option is not null, *option as the second.
  bool CallWithText(const char* method, const std::string& text, const VARIANT* option);

 private:
  void Forget();

  IDispatch*& object;
  const char* programId;
};
