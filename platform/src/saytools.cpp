// The "Say.Tools" automation server, an outside component: one class with
// the methods "WESay" and "SAPISay", each speaking one BSTR. Its behaviour
// is set by SetSayTools; what it speaks goes to the trace.
#include <oleauto.h>

#include <atomic>
#include <cctype>
#include <string>

#include "com_object.h"
#include "internal.h"
#include "standin.h"

namespace {

std::atomic<standin::SayToolsState> sayToolsState{standin::SayToolsState::Ok};
std::atomic<int> liveObjects{0};

const CLSID kSayToolsClass = {0x5A17C0DE, 0x7A11, 0x4E5A, {0x95, 0x1D, 0x53, 0x61, 0x79, 0x54, 0x6F, 0x6F}};

struct Member {
  const char* name;
  DISPID id;
};
constexpr Member kMembers[] = {{"WESay", 1}, {"SAPISay", 2}};

standin::SayToolsState State() { return sayToolsState.load(); }

// Program ids and member names are compared without regard to case, as COM does.
bool SameName(const std::u16string& wide, const char* name) {
  std::size_t i = 0;
  for (; name[i] != 0; ++i) {
    if (i >= wide.size() || wide[i] > 0x7F) return false;
    if (std::tolower(static_cast<unsigned char>(wide[i])) != std::tolower(static_cast<unsigned char>(name[i]))) {
      return false;
    }
  }
  return i == wide.size();
}

std::u16string WideText(const WCHAR* text, std::size_t length) { return std::u16string(text, length); }

std::u16string WideText(const WCHAR* text) {
  std::u16string out;
  if (text == nullptr) return out;
  while (*text != 0) out += *text++;
  return out;
}

const char* MemberName(DISPID id) {
  for (const Member& member : kMembers) {
    if (member.id == id) return member.name;
  }
  return nullptr;
}

class SayToolsObject final : public ComObject<IDispatch> {
 public:
  SayToolsObject() { ++liveObjects; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (State() == standin::SayToolsState::NoDispatch) return HandOut(iid, object, {&IID_IUnknown});
    return HandOut(iid, object, {&IID_IUnknown, &IID_IDispatch});
  }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    standin::detail::ReaderCallDelay();
    (void)locale;
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (names == nullptr || ids == nullptr) return E_POINTER;
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = -1;
      if (State() == standin::SayToolsState::UnknownName) {
        result = DISP_E_UNKNOWNNAME;
        continue;
      }
      for (const Member& member : kMembers) {
        if (SameName(WideText(names[i]), member.name)) ids[i] = member.id;
      }
      if (ids[i] == -1) result = DISP_E_UNKNOWNNAME;
    }
    return result;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override {
    standin::detail::ReaderCallDelay();
    (void)locale;
    (void)exception;
    (void)argumentError;
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    const char* method = MemberName(id);
    if (method == nullptr || (flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
    if (parameters == nullptr || parameters->cNamedArgs != 0 || parameters->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    const VARIANT& argument = parameters->rgvarg[0];
    if (argument.vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
    if (State() == standin::SayToolsState::Fails) return E_FAIL;
    standin::Trace(std::string("saytools ") + method + " " +
                   standin::QuoteWide(WideText(argument.bstrVal, SysStringLen(argument.bstrVal))));
    if (result != nullptr) VariantInit(result);
    return S_OK;
  }

 private:
  ~SayToolsObject() { --liveObjects; }

};

}  // namespace

namespace standin {

void SetSayTools(SayToolsState state) { sayToolsState.store(state); }

int LiveSayToolsObjects() { return liveObjects.load(); }

namespace detail {

void ResetSayTools() { SetSayTools(SayToolsState::Ok); }

bool SayToolsClassId(const std::u16string& progId, CLSID* classId) {
  if (!SameName(progId, "Say.Tools") || State() == SayToolsState::Missing) return false;
  *classId = kSayToolsClass;
  return true;
}

HRESULT CreateSayToolsObject(REFCLSID classId, REFIID iid, void** object) {
  if (classId != kSayToolsClass || State() == SayToolsState::Missing) return REGDB_E_CLASSNOTREG;
  if (State() == SayToolsState::Uncreatable) return REGDB_E_CLASSNOTREG;
  SayToolsObject* created = new SayToolsObject();
  const HRESULT result = created->QueryInterface(iid, object);
  created->Release();
  return result;
}

}  // namespace detail
}  // namespace standin
