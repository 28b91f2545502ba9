# Shared build helpers.

# Designated initializers may leave members at their defaults.
set(VORNEL_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(VORNEL_WERROR)
  list(APPEND VORNEL_WARNINGS -Werror)
endif()

# vornel_library(NAME DIR <folder>... [DEPS targets...] [PCH headers...])
# A static library of every .cpp below the folders (relative to src/); PCH names its precompiled headers.
function(vornel_library name)
  cmake_parse_arguments(ARG "" "" "DIR;DEPS;PCH" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIR})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()  # a library whose first file has not been written yet
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VORNEL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_PCH)
    vornel_precompile(${name} ${ARG_PCH} ${VORNEL_STD_PCH})
  endif()
endfunction()

# Every test belongs to one of two groups, each with a target that builds the group and a CTest label
# that runs it: "threads" (tests that run conversions or playback on threads of their own, checked under
# ThreadSanitizer) and "single" (the rest, checked under AddressSanitizer); see scripts/check.
add_custom_target(vornel_tests_threads)
add_custom_target(vornel_tests_single)

# vornel_add_tests([LIBS targets...] [THREADS ALL | THREADS stems...])
# The *_test.cpp files of the calling folder become one test program per group: test_<area> for the
# "single" group and test_<area>_threads for the "threads" group, where <area> is the folder below tests/
# with "/" as "_" (tests/engine/converter gives test_engine_converter_threads). A program per folder
# rather than per file: linking Qt, the libraries and GoogleTest once per folder is most of a cold
# build. Every test is still its own CTest entry, run in a process of its own, labelled with its group
# (one label only: gtest_discover_tests splits a list of them). THREADS names the files (stems) of the
# "threads" group. The programs made are left in VORNEL_TEST_TARGETS for the caller.
function(vornel_add_tests)
  cmake_parse_arguments(ARG "" "" "LIBS;THREADS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(RELATIVE_PATH area ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" area "${area}")
  set(single_sources)
  set(threads_sources)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    if("ALL" IN_LIST ARG_THREADS OR stem IN_LIST ARG_THREADS)
      list(APPEND threads_sources ${src})
    else()
      list(APPEND single_sources ${src})
    endif()
  endforeach()
  set(made)
  foreach(group single threads)
    if(NOT ${group}_sources)
      continue()
    endif()
    set(target test_${area})
    if(group STREQUAL "threads")
      set(target test_${area}_threads)
    endif()
    add_executable(${target} ${${group}_sources})
    target_compile_options(${target} PRIVATE ${VORNEL_WARNINGS} ${VORNEL_TEST_CODEGEN})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} vornel_test_support GTest::gtest GTest::gmock)
    # The test main itself selects SDL's dummy audio driver and Qt's offscreen platform.
    add_dependencies(vornel_tests_${group} ${target})
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${group})
    list(APPEND made ${target})
  endforeach()
  set(VORNEL_TEST_TARGETS ${made} PARENT_SCOPE)
endfunction()

# Test code is built for a quick build, not for speed or a debugger's every variable: -O1 and line tables
# (the stack traces of a failure keep their lines) compile in about half the time of -O2 and full debug
# information. The code under test keeps the build type's flags.
set(VORNEL_TEST_CODEGEN $<$<CONFIG:RelWithDebInfo>:-O1> $<$<CONFIG:RelWithDebInfo>:-g1>)

# Headers that most files of a library include are parsed once per library instead of once per file:
# the media libraries' and SDL's declarations, Qt's. Measured on a cold build, this saves 13 % of the
# engine's compile time and 22 % of the window's; it does not pay for the test programs, whose time goes
# into code generation. Off, every file still compiles on its own includes, only slower.
option(VORNEL_PCH "Precompile the heavy headers of the media, engine, player and window libraries" ON)
function(vornel_precompile target)  # target, headers...
  if(VORNEL_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
set(VORNEL_STD_PCH <algorithm> <filesystem> <functional> <map> <memory> <mutex> <string> <thread> <vector>)
set(VORNEL_QT_PCH <QApplication> <QWidget> <QDialog> <QLabel> <QPushButton> <QToolButton> <QComboBox>
                  <QLineEdit> <QCheckBox> <QBoxLayout> <QAction> <QMenu> <QString> <QTimer>)

# vornel_embed_data(TARGET NAMESPACE <ns> HEADER <include path> DIR <folder> FILES names...)
# Compiles the data files (in DIR, relative to the calling folder) into TARGET as string constants, read
# through <ns>::EmbeddedFile(name), which HEADER declares. Data stays in files of its own, yet the program
# needs nothing beside itself.
function(vornel_embed_data target)
  cmake_parse_arguments(ARG "" "NAMESPACE;HEADER;DIR" "FILES" ${ARGN})
  list(TRANSFORM ARG_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/ OUTPUT_VARIABLE paths)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded_data.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} "-DINPUTS=${paths}" -DNAMESPACE=${ARG_NAMESPACE}
            -DHEADER=${ARG_HEADER} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedData.cmake
    DEPENDS ${paths} ${PROJECT_SOURCE_DIR}/cmake/EmbedData.cmake
    COMMENT "Embedding the data files of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
