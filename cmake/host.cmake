# The host build: the program against the platform stand-in, the simulator,
# the tests and the benchmarks.
option(TVX_SANITIZE "address,undefined or thread" "")
if(TVX_SANITIZE)
  add_compile_options(-fsanitize=${TVX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TVX_SANITIZE})
endif()

# The fuzz build (clang): everything instrumented for libFuzzer, with
# AddressSanitizer, UBSan and the standard library's own checks.
option(TVX_FUZZ "Build the libFuzzer targets (clang)" OFF)
if(TVX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(Threads REQUIRED)
# The XmlLite stand-in reads XML with libxml2.
find_package(LibXml2 REQUIRED)

file(GLOB TVX_PLATFORM_SOURCES CONFIGURE_DEPENDS platform/src/*.cpp)
add_library(tvx_platform STATIC ${TVX_PLATFORM_SOURCES})
target_include_directories(tvx_platform PUBLIC platform/include platform PRIVATE src)
target_compile_options(tvx_platform PRIVATE ${TVX_WARNINGS})
target_link_libraries(tvx_platform PUBLIC Threads::Threads PRIVATE LibXml2::LibXml2)

add_library(tvx_program STATIC ${TVX_PROGRAM_SOURCES})
target_include_directories(tvx_program PUBLIC src)
target_compile_options(tvx_program PRIVATE ${TVX_WARNINGS})
target_link_libraries(tvx_program PUBLIC tvx_platform)

add_executable(tvx-sim tools/tvx-sim/main.cpp tools/tvx-sim/scenario.cpp)
target_include_directories(tvx-sim PRIVATE tools/tvx-sim)
target_compile_options(tvx-sim PRIVATE ${TVX_WARNINGS})
target_link_libraries(tvx-sim PRIVATE tvx_program)

enable_testing()
add_subdirectory(tests)
