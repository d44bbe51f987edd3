# The Windows program (i686 is shipped; x86_64 runs under wine64 here).
enable_language(RC)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(TVX_KILL_AT --kill-at)
endif()

# Import libraries for the screen readers' DLLs, which mingw-w64 lacks, made
# from .def files of the names the program calls. The .def files carry the
# 32-bit stdcall decoration (name@bytes); 64-bit names have none.
function(tvx_import_library name def_file)
  set(def ${CMAKE_CURRENT_SOURCE_DIR}/${def_file})
  set(lib ${CMAKE_CURRENT_BINARY_DIR}/lib${name}.a)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    file(READ ${def} text)
    string(REGEX REPLACE "@[0-9]+" "" text "${text}")
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
    file(WRITE ${def} "${text}")
  endif()
  add_custom_command(OUTPUT ${lib}
    COMMAND ${CMAKE_DLLTOOL} -d ${def} -l ${lib} ${TVX_KILL_AT}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${def_file}
    COMMENT "Import library ${lib}")
  add_custom_target(${name}_imports DEPENDS ${lib})
  add_library(${name}_import STATIC IMPORTED GLOBAL)
  set_target_properties(${name}_import PROPERTIES IMPORTED_LOCATION ${lib})
  add_dependencies(${name}_import ${name}_imports)
endfunction()

tvx_import_library(jfwapi src/speech/jfwapi.def)
tvx_import_library(nvda src/speech/nvda_controller.def)
# mingw-w64 has no import library for xmllite.dll either.
tvx_import_library(xmllite src/names/xmllite.def)

add_executable(TallyvoxLite WIN32 ${TVX_PROGRAM_SOURCES} src/app/resources/tallyvox.rc)
target_include_directories(TallyvoxLite PRIVATE src)
target_compile_options(TallyvoxLite PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${TVX_WARNINGS}>)
target_compile_definitions(TallyvoxLite PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_options(TallyvoxLite PRIVATE -static -Wl,--fatal-warnings)
target_link_libraries(TallyvoxLite PRIVATE
  jfwapi_import nvda_import xmllite_import winmm ole32 oleaut32 uuid shlwapi comctl32 shell32 user32 advapi32)

# Minimal stand-ins of the two screen-reader DLLs, so the 64-bit program can
# start under wine64 (the Wine rig grows them into tracing stand-ins).
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  foreach(reader jfwapi nvdaControllerClient32)
    add_library(${reader} SHARED wine/readers/${reader}.c wine/readers/${reader}.def)
    set_target_properties(${reader} PROPERTIES PREFIX "" OUTPUT_NAME ${reader})
    target_compile_options(${reader} PRIVATE -Wall -Wextra -Werror)
    target_link_options(${reader} PRIVATE -static)
  endforeach()
  add_executable(close-window wine/close_window.c)
  target_compile_options(close-window PRIVATE -Wall -Wextra -Werror)
  target_link_options(close-window PRIVATE -static)
endif()
