# The table of screen readers (src/speech/reader_table.h), read for the
# build: each row's driver source joins the program, and each library file a
# row names is listed for the Wine rig.
#   TVX_READER_DRIVERS                  the drivers, in the table's order
#   TVX_READER_LIBRARIES                every library file, in the table's order
#   TVX_READER_LIBRARY_STEM_<FILE>      the rig's stand-in for FILE is built
#                                       from wine/readers/STEM.c: the stem of
#                                       the first file of its row
#   TVX_READER_LIBRARY_PRESENT_<FILE>   present (beside the program by
#                                       default: the first of its row) or absent
set(TVX_READER_TABLE ${CMAKE_CURRENT_SOURCE_DIR}/src/speech/reader_table.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TVX_READER_TABLE})
file(READ ${TVX_READER_TABLE} tvx_table)
string(FIND "${tvx_table}" "#define TVX_READER_ROWS(READER)" tvx_start)
if(tvx_start LESS 0)
  message(FATAL_ERROR "${TVX_READER_TABLE} defines no TVX_READER_ROWS(READER)")
endif()
string(SUBSTRING "${tvx_table}" ${tvx_start} -1 tvx_table)
# The definition runs on while its lines end in a backslash.
string(REGEX MATCH "^([^\n]*\\\\\n)*[^\n]*" tvx_rows "${tvx_table}")
string(REPLACE "\\\n" " " tvx_rows "${tvx_rows}")
set(tvx_row_pattern
  "READER\\(([A-Za-z0-9_]+), *\"[^\"]*\", *\"[^\"]*\", *\\(([^)]*)\\), *\"[^\"]*\", *\\(([^)]*)\\)\\)")
string(REGEX MATCHALL "${tvx_row_pattern}" tvx_matches "${tvx_rows}")
string(REGEX MATCHALL "READER\\(" tvx_calls "${tvx_rows}")
list(LENGTH tvx_matches tvx_row_count)
list(LENGTH tvx_calls tvx_call_count)
if(NOT tvx_row_count EQUAL tvx_call_count)
  message(FATAL_ERROR "${TVX_READER_TABLE}: a row is not READER(DRIVER, \"KIND\", \"NAME\", (...), \"TITLE\", (...))")
endif()
set(TVX_READER_DRIVERS)
set(TVX_READER_LIBRARIES)
foreach(tvx_row IN LISTS tvx_matches)
  string(REGEX MATCH "${tvx_row_pattern}" tvx_row "${tvx_row}")
  list(APPEND TVX_READER_DRIVERS ${CMAKE_MATCH_1})
  string(REGEX MATCHALL "\"[^\"]+\"" tvx_files "${CMAKE_MATCH_3}")
  set(tvx_state present)
  set(tvx_stem)
  foreach(tvx_file IN LISTS tvx_files)
    string(REPLACE "\"" "" tvx_file ${tvx_file})
    if(NOT tvx_stem)
      get_filename_component(tvx_stem ${tvx_file} NAME_WE)
    endif()
    list(APPEND TVX_READER_LIBRARIES ${tvx_file})
    set(TVX_READER_LIBRARY_STEM_${tvx_file} ${tvx_stem})
    set(TVX_READER_LIBRARY_PRESENT_${tvx_file} ${tvx_state})
    set(tvx_state absent)
  endforeach()
endforeach()
foreach(tvx_driver IN LISTS TVX_READER_DRIVERS)
  list(APPEND TVX_PROGRAM_SOURCES src/speech/${tvx_driver}.cpp)
endforeach()
