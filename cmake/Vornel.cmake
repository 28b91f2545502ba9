# Shared build helpers.

# Designated initializers may leave members at their defaults.
set(VORNEL_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(VORNEL_WERROR)
  list(APPEND VORNEL_WARNINGS -Werror)
endif()

# vornel_library(NAME DIR <folder>... [DEPS targets...])
# A static library of every .cpp below the folders (relative to src/).
function(vornel_library name)
  cmake_parse_arguments(ARG "" "" "DIR;DEPS" ${ARGN})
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
endfunction()

# Every test executable belongs to one of two groups, each with a target that builds the group and a
# CTest label that runs it: "threads" (tests that run conversions or playback on threads of their own,
# checked under ThreadSanitizer) and "single" (the rest, checked under AddressSanitizer); see scripts/check.
add_custom_target(vornel_tests_threads)
add_custom_target(vornel_tests_single)

# vornel_add_tests([LIBS targets...] [THREADS ALL | THREADS stems...])
# One test executable per *_test.cpp in the calling folder, registered with CTest and labelled with its
# group (one label only: gtest_discover_tests splits a list of them); THREADS names the tests (file
# stems) of the "threads" group.
function(vornel_add_tests)
  cmake_parse_arguments(ARG "" "" "LIBS;THREADS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  # The area is the folder below tests/, "/" as "_": tests/engine/converter gives test_engine_converter_*.
  file(RELATIVE_PATH area ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" area "${area}")
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    set(target test_${area}_${stem})
    add_executable(${target} ${src})
    target_compile_options(${target} PRIVATE ${VORNEL_WARNINGS})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} vornel_test_support GTest::gtest GTest::gmock)
    # The test main itself selects SDL's dummy audio driver and Qt's offscreen platform.
    if("ALL" IN_LIST ARG_THREADS OR stem IN_LIST ARG_THREADS)
      set(group threads)
    else()
      set(group single)
    endif()
    add_dependencies(vornel_tests_${group} ${target})
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${group})
  endforeach()
endfunction()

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
