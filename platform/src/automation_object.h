// An automation object of an outside component (JAWS's, SAPI's): members
// found by name without regard to case, as COM does, and called with
// DISPATCH_METHOD and positional arguments only. Each call is handed to the
// component's own function with the arguments first argument first.
#pragma once

#include <oleauto.h>

#include <atomic>
#include <cctype>
#include <cstddef>
#include <string>

#include "com_object.h"
#include "internal.h"

struct AutomationMember {
  const char* name;
  DISPID id;
  UINT argumentCount;
};

// Whether the wide name is the ASCII name, letters of either case alike.
inline bool SameAutomationName(const WCHAR* wide, const char* name) {
  std::size_t i = 0;
  for (; name[i] != 0; ++i) {
    if (wide[i] == 0 || wide[i] > 0x7F) return false;
    if (std::tolower(static_cast<unsigned char>(wide[i])) != std::tolower(static_cast<unsigned char>(name[i]))) {
      return false;
    }
  }
  return wide[i] == 0;
}

inline bool SameAutomationName(const std::u16string& wide, const char* name) {
  return wide.find(u'\0') == std::u16string::npos && SameAutomationName(wide.c_str(), name);
}

// The whole BSTR, by its length.
inline std::u16string BstrText(BSTR text) { return std::u16string(text, SysStringLen(text)); }

// arguments[0] is the first argument. Returns the call's HRESULT.
using AutomationCall = HRESULT (*)(DISPID id, const VARIANT* arguments);

class AutomationObject final : public ComObject<IDispatch> {
 public:
  template <std::size_t Count>
  AutomationObject(const AutomationMember (&memberTable)[Count], AutomationCall handler, std::atomic<int>& liveCount,
                   const std::atomic<int>& classGeneration)
      : members(memberTable), memberCount(Count), call(handler), live(liveCount), generation(classGeneration),
        born(classGeneration.load()) {
    ++live;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return HandOut(iid, object, {&IID_IUnknown, &IID_IDispatch});
  }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    (void)locale;
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (names == nullptr || ids == nullptr) return E_POINTER;
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
      const AutomationMember* member = names[i] != nullptr ? ByName(names[i]) : nullptr;
      ids[i] = member != nullptr ? member->id : -1;
      if (member == nullptr) result = DISP_E_UNKNOWNNAME;
    }
    return result;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override {
    (void)locale;
    (void)exception;
    (void)argumentError;
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    const AutomationMember* member = ById(id);
    if (member == nullptr || (flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
    if (parameters == nullptr || parameters->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    if (parameters->cArgs != member->argumentCount) return DISP_E_BADPARAMCOUNT;
    // IDispatch carries the arguments last first.
    VARIANT arguments[4];
    for (UINT i = 0; i < parameters->cArgs && i < 4; ++i) arguments[i] = parameters->rgvarg[parameters->cArgs - 1 - i];
    standin::detail::ReaderCallDelay();
    // Its component went away since the object was made (closed, or
    // restarted): the object's server is gone, as COM reports it.
    if (generation.load() != born) return RPC_E_DISCONNECTED;
    const HRESULT outcome = call(id, arguments);
    if (result != nullptr) VariantInit(result);
    return outcome;
  }

 private:
  ~AutomationObject() override { --live; }

  const AutomationMember* ByName(const WCHAR* name) const {
    for (std::size_t i = 0; i < memberCount; ++i) {
      if (SameAutomationName(name, members[i].name)) return &members[i];
    }
    return nullptr;
  }

  const AutomationMember* ById(DISPID id) const {
    for (std::size_t i = 0; i < memberCount; ++i) {
      if (members[i].id == id) return &members[i];
    }
    return nullptr;
  }

  const AutomationMember* members;
  std::size_t memberCount;
  AutomationCall call;
  std::atomic<int>& live;
  const std::atomic<int>& generation;
  int born;
};

// An outside component's class as ole32 finds it: registered under its
// program id or not, with its live objects counted.
template <std::size_t Count>
class AutomationClass {
 public:
  AutomationClass(const char* programId, const CLSID& id, const AutomationMember (&memberTable)[Count],
                  AutomationCall handler)
      : progId(programId), classId(id), members(memberTable), call(handler) {}

  // Objects made before the component goes away refuse every call from
  // then on, even once it is back.
  void SetRegistered(bool isRegistered) {
    if (registered.exchange(isRegistered) && !isRegistered) ++generation;
  }
  bool Registered() const { return registered.load(); }
  int LiveObjects() const { return live.load(); }

  bool ClassIdOf(const std::u16string& name, CLSID* found) const {
    if (!SameAutomationName(name, progId) || !Registered()) return false;
    *found = classId;
    return true;
  }

  // A new object handed out as iid.
  HRESULT Create(REFCLSID wanted, REFIID iid, void** object) {
    if (wanted != classId || !Registered()) return REGDB_E_CLASSNOTREG;
    AutomationObject* created = new AutomationObject(members, call, live, generation);
    const HRESULT result = created->QueryInterface(iid, object);
    created->Release();
    return result;
  }

 private:
  const char* progId;
  CLSID classId;
  const AutomationMember (&members)[Count];
  AutomationCall call;
  std::atomic<bool> registered{false};
  std::atomic<int> live{0};
  std::atomic<int> generation{0};
};
