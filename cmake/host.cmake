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

# The program's resources, compiled as for Windows, so the stand-in builds
# its dialogs from the very templates the Windows program carries.
find_program(TVX_WINDRES NAMES i686-w64-mingw32-windres x86_64-w64-mingw32-windres windres REQUIRED)
set(TVX_RESOURCES ${CMAKE_CURRENT_BINARY_DIR}/tallyvox.res)
set(TVX_RESOURCES_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/program_resources.cpp)
add_custom_command(OUTPUT ${TVX_RESOURCES}
  COMMAND ${TVX_WINDRES} -O res -I ${CMAKE_CURRENT_BINARY_DIR}/generated
          -i ${CMAKE_CURRENT_SOURCE_DIR}/src/app/resources/tallyvox.rc -o ${TVX_RESOURCES}
  DEPENDS src/app/resources/tallyvox.rc src/app/resources/resource.h src/app/resources/tallyvox.manifest
          src/app/resources/tallyvox.ico
          ${CMAKE_CURRENT_BINARY_DIR}/generated/version.h
  COMMENT "Compiling the program's resources")
add_custom_command(OUTPUT ${TVX_RESOURCES_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${TVX_RESOURCES} -DOUTPUT=${TVX_RESOURCES_SOURCE}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed-resources.cmake
  DEPENDS ${TVX_RESOURCES} cmake/embed-resources.cmake)

file(GLOB TVX_PLATFORM_SOURCES CONFIGURE_DEPENDS platform/src/*.cpp)
add_library(tvx_platform STATIC ${TVX_PLATFORM_SOURCES} ${TVX_RESOURCES_SOURCE})
target_include_directories(tvx_platform PUBLIC platform/include platform src)
target_compile_options(tvx_platform PRIVATE ${TVX_WARNINGS})
target_link_libraries(tvx_platform PUBLIC Threads::Threads PRIVATE LibXml2::LibXml2)

# The parts, and the application object that wires them (app/), apart: the
# application can be built again with other settings over the same parts.
set(TVX_PART_SOURCES ${TVX_PROGRAM_SOURCES})
list(FILTER TVX_PART_SOURCES EXCLUDE REGEX "^src/app/")
set(TVX_APP_SOURCES ${TVX_PROGRAM_SOURCES})
list(FILTER TVX_APP_SOURCES INCLUDE REGEX "^src/app/")
list(TRANSFORM TVX_APP_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_library(tvx_parts STATIC ${TVX_PART_SOURCES})
target_include_directories(tvx_parts PUBLIC src)
target_compile_options(tvx_parts PRIVATE ${TVX_WARNINGS})
target_link_libraries(tvx_parts PUBLIC tvx_platform)

add_library(tvx_program STATIC ${TVX_APP_SOURCES})
target_compile_options(tvx_program PRIVATE ${TVX_WARNINGS})
target_link_libraries(tvx_program PUBLIC tvx_parts)

add_executable(tvx-sim tools/tvx-sim/main.cpp tools/tvx-sim/scenario.cpp)
target_include_directories(tvx-sim PRIVATE tools/tvx-sim)
target_compile_options(tvx-sim PRIVATE ${TVX_WARNINGS})
target_link_libraries(tvx-sim PRIVATE tvx_program)

# Writes the sample names file of the release package from the program's
# own table of built-in names.
add_executable(tvx-sample-names tools/sample-names/main.cpp)
target_compile_options(tvx-sample-names PRIVATE ${TVX_WARNINGS})
target_link_libraries(tvx-sample-names PRIVATE tvx_program)

add_executable(trace-compare tools/trace-compare/main.cpp)
target_compile_options(trace-compare PRIVATE ${TVX_WARNINGS})
target_link_libraries(trace-compare PRIVATE tvx_platform)

enable_testing()
add_subdirectory(tests)
