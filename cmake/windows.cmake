# The Windows program (i686 is shipped; both builds run under Wine here).
enable_language(RC)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(TVX_KILL_AT --kill-at)
endif()

# Import libraries for DLLs that mingw-w64 lacks, made from .def files of
# the names the program calls. The .def files carry the 32-bit stdcall
# decoration (name@bytes); 64-bit names have none. The screen readers'
# libraries have none: the program finds them at run time.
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

# mingw-w64 has no import library for xmllite.dll either.
tvx_import_library(xmllite src/names/xmllite.def)

add_executable(TallyvoxLite WIN32 ${TVX_PROGRAM_SOURCES} src/app/resources/tallyvox.rc)
target_include_directories(TallyvoxLite PRIVATE src ${CMAKE_BINARY_DIR}/generated)
set_source_files_properties(src/app/resources/tallyvox.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/app/resources/tallyvox.manifest;${CMAKE_CURRENT_SOURCE_DIR}/src/app/resources/tallyvox.ico")
target_compile_options(TallyvoxLite PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${TVX_WARNINGS}>)
target_compile_definitions(TallyvoxLite PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_options(TallyvoxLite PRIVATE -static -Wl,--fatal-warnings)
target_link_libraries(TallyvoxLite PRIVATE
  xmllite_import winmm ole32 oleaut32 uuid shlwapi comctl32 shell32 user32 gdi32 advapi32)

# The rig's parts link statically and treat the linker's warnings as
# errors. The i686 DLLs export their __stdcall functions under the plain
# names their .def files give, as the libraries they stand in for do.
set(TVX_RIG_LINK_OPTIONS -static -Wl,--fatal-warnings)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  list(APPEND TVX_RIG_LINK_OPTIONS -Wl,--enable-stdcall-fixup)
endif()

# A DLL of the Wine rig that is loaded into the program and reports to the
# runner.
function(tvx_rig_dll name)
  cmake_parse_arguments(DLL "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name} SHARED ${DLL_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_compile_options(${name} PRIVATE -Wall -Wextra -Werror)
  target_link_libraries(${name} PRIVATE tvx_rig_channel ${DLL_LIBRARIES})
  target_link_options(${name} PRIVATE ${TVX_RIG_LINK_OPTIONS})
endfunction()

# The Wine rig, with each build of the program: the screen-reader DLLs, the
# automation servers and the virtual MIDI driver as stand-ins that report to
# the scenario runner, and the runner and checks that drive the program. The
# parts loaded into the program must be of its own kind (i686 or x86_64);
# the rest is built alongside so each build's checks need nothing of the
# other's.
add_library(tvx_rig_channel STATIC wine/common/rig_channel.c)
target_include_directories(tvx_rig_channel PUBLIC wine/common)
target_compile_options(tvx_rig_channel PRIVATE -Wall -Wextra -Werror)
add_library(tvx_com_server STATIC wine/common/com_server.c)
target_include_directories(tvx_com_server PUBLIC wine/common)
target_compile_options(tvx_com_server PRIVATE -Wall -Wextra -Werror)
target_link_libraries(tvx_com_server PUBLIC oleaut32 ole32 uuid)
# A stand-in for each file name of each reader's library in the table of
# readers: built from the C file of its row's first name, with a .def file
# of its own name. reader-libraries.txt lists them for the rig's scripts,
# one "FILE present|absent" a line: present files are beside the program
# by default; the rest only when a scenario asks for them.
set(tvx_library_list)
foreach(file IN LISTS TVX_READER_LIBRARIES)
  get_filename_component(name ${file} NAME_WE)
  tvx_rig_dll(${name} SOURCES wine/readers/${TVX_READER_LIBRARY_STEM_${file}}.c wine/readers/${name}.def)
  string(APPEND tvx_library_list "${file} ${TVX_READER_LIBRARY_PRESENT_${file}}\n")
endforeach()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/reader-libraries.txt "${tvx_library_list}")
# JAWS's automation object and SAPI's voice, both in one COM server.
tvx_rig_dll(automation SOURCES wine/automation/automation.c wine/automation/automation.def LIBRARIES tvx_com_server)
# Loaded into the program by the runner before it runs: idle threads,
# message boxes, registry writes, strict UTF-8 conversions.
add_library(tvx-hook SHARED wine/hook/tvx_hook.c)
set_target_properties(tvx-hook PROPERTIES PREFIX "")
target_compile_options(tvx-hook PRIVATE -Wall -Wextra -Werror)
target_link_libraries(tvx-hook PRIVATE tvx_rig_channel user32 advapi32)
target_link_options(tvx-hook PRIVATE ${TVX_RIG_LINK_OPTIONS})
add_library(winetvx SHARED wine/driver/winetvx.c wine/driver/winetvx.def)
set_target_properties(winetvx PROPERTIES PREFIX "" SUFFIX ".drv")
target_compile_options(winetvx PRIVATE -Wall -Wextra -Werror)
target_link_libraries(winetvx PRIVATE tvx_rig_channel winmm)
target_link_options(winetvx PRIVATE ${TVX_RIG_LINK_OPTIONS})
add_library(saytools SHARED wine/saytools/saytools.c wine/saytools/saytools.def)
set_target_properties(saytools PROPERTIES PREFIX "")
target_compile_options(saytools PRIVATE -Wall -Wextra -Werror)
target_link_libraries(saytools PRIVATE tvx_rig_channel tvx_com_server)
target_link_options(saytools PRIVATE ${TVX_RIG_LINK_OPTIONS})
add_executable(tvx-rig wine/rig/tvx_rig.cpp tools/tvx-sim/scenario.cpp)
target_include_directories(tvx-rig PRIVATE tools/tvx-sim src)
target_compile_options(tvx-rig PRIVATE ${TVX_WARNINGS})
target_link_libraries(tvx-rig PRIVATE tvx_rig_channel gdi32 shell32)
target_link_options(tvx-rig PRIVATE ${TVX_RIG_LINK_OPTIONS})
add_executable(rig-shell wine/shell/rig_shell.c)
target_compile_options(rig-shell PRIVATE -Wall -Wextra -Werror)
target_link_libraries(rig-shell PRIVATE tvx_rig_channel)
target_link_options(rig-shell PRIVATE ${TVX_RIG_LINK_OPTIONS})
add_executable(close-window wine/close_window.c)
target_compile_options(close-window PRIVATE -Wall -Wextra -Werror)
target_link_options(close-window PRIVATE ${TVX_RIG_LINK_OPTIONS})
# Reads a shortcut's target and "Start in" folder for the installer check.
add_executable(shortcut-info wine/shortcut_info.c)
target_compile_options(shortcut-info PRIVATE -Wall -Wextra -Werror)
target_link_libraries(shortcut-info PRIVATE ole32 uuid shell32 user32)
target_link_options(shortcut-info PRIVATE ${TVX_RIG_LINK_OPTIONS})
# Goes through the installer's pages with the Enter key.
add_executable(installer-keys wine/installer_keys.c wine/png_writer.c)
target_compile_options(installer-keys PRIVATE -Wall -Wextra -Werror)
target_link_libraries(installer-keys PRIVATE user32 gdi32 gdiplus)
target_link_options(installer-keys PRIVATE ${TVX_RIG_LINK_OPTIONS})
# Drives the program's window, menu and dialogs under wine64.
add_executable(ui-check wine/ui_check.c wine/png_writer.c)
target_compile_options(ui-check PRIVATE -Wall -Wextra -Werror)
target_link_options(ui-check PRIVATE ${TVX_RIG_LINK_OPTIONS})
target_link_libraries(ui-check PRIVATE user32 gdi32 gdiplus winmm version advapi32)

# The help file TVXLite.chm, compiled from help/ next to the program. chmcmd
# writes beside its project file, so it works on a copy in the build tree.
find_program(TVX_CHMCMD chmcmd REQUIRED)
file(GLOB TVX_HELP_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/help/*)
set(TVX_HELP_COPY ${CMAKE_CURRENT_BINARY_DIR}/help)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/TVXLite.chm
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TVX_HELP_COPY}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/help ${TVX_HELP_COPY}
  COMMAND ${CMAKE_COMMAND} -E chdir ${TVX_HELP_COPY} ${TVX_CHMCMD} --verbosity 0 TVXLite.hhp
  COMMAND ${CMAKE_COMMAND} -E copy ${TVX_HELP_COPY}/TVXLite.chm ${CMAKE_CURRENT_BINARY_DIR}/TVXLite.chm
  DEPENDS ${TVX_HELP_SOURCES}
  COMMENT "Compiling the help file TVXLite.chm")
add_custom_target(help_file ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/TVXLite.chm)
