// Shared between the stand-in's source files; not for the program.
#pragma once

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

// "C:\\TallyvoxLite\\TallyvoxLite.exe" unless a test set another.
const std::string& ModuleFileName();

}  // namespace detail

void AppendMidiErrorTexts(std::vector<std::string>& texts);
void AppendSystemMessages(std::vector<std::string>& texts);
}  // namespace standin
