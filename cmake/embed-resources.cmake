# cmake -DINPUT=FILE.res -DOUTPUT=FILE.cpp -P embed-resources.cmake
# Writes the compiled resources as a byte array for the host stand-in, which
# reads its dialog templates from them as Windows reads the program's own.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.
#include <cstddef>

namespace standin {
namespace detail {
extern const unsigned char kProgramResources[] = {
${bytes}
};
extern const std::size_t kProgramResourcesSize = sizeof(kProgramResources);
}  // namespace detail
}  // namespace standin
")
