// Shared between the stand-in's source files; not for the program.
#pragma once

#include <cstddef>
#include <objbase.h>

#include <string>
#include <vector>

namespace standin {
namespace detail {

// Each library's part of Reset().
void ResetWinmm();
void ResetRegistry();
void ResetUser32();
void ResetReaders();
void ResetKernel32();
void ResetSayTools();
void ResetXmlLite();
void ResetLibraries();
void ResetAutomationObjects();

// The "Say.Tools" server (saytools.cpp), as ole32 finds it: its class id
// when the program id names it and it is registered; a new object of it.
bool SayToolsClassId(const std::u16string& progId, CLSID* classId);
HRESULT CreateSayToolsObject(REFCLSID classId, REFIID iid, void** object);

// The automation objects of JAWS and SAPI (jaws_api.cpp, sapi_voice.cpp),
// found the same way.
bool JawsApiClassId(const std::u16string& progId, CLSID* classId);
HRESULT CreateJawsApiObject(REFCLSID classId, REFIID iid, void** object);
bool SapiVoiceClassId(const std::u16string& progId, CLSID* classId);
HRESULT CreateSapiVoice(REFCLSID classId, REFIID iid, void** object);

// "C:\\TallyvoxLite\\TallyvoxLite.exe" unless a test set another.
const std::string& ModuleFileName();

// The program's compiled resources (a .res file), generated at build time.
extern const unsigned char kProgramResources[];
extern const std::size_t kProgramResourcesSize;

}  // namespace detail

void AppendMidiErrorTexts(std::vector<std::string>& texts);
void AppendSystemMessages(std::vector<std::string>& texts);
}  // namespace standin
