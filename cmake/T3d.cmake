# Helpers shared by every folder's CMakeLists.

# Unity builds: the sources of a library, and the test files of a folder's test program, are
# compiled in batches, each batch one translation unit, so the standard library's, SDL's,
# GoogleTest's and the folder's own headers are read (and their templates instantiated) once per
# batch instead of once per file. A file that cannot share a translation unit (a name of its own
# that another file of the folder also defines at file scope, or a header whose macros break
# another file's) is left out with the source property SKIP_UNITY_BUILD_INCLUSION in its folder's
# CMakeLists, set before the folder's targets; scripts/check-unity lists such files.
# Off by default, so a developer's build recompiles only the file changed; the Makefile (and so
# CI, whose every build starts from nothing) turns it on.
option(T3D_UNITY "Compile the libraries' and the test programs' sources in batches (unity build)" OFF)
# A batch of sixteen reads a folder's headers half as often as one of eight; a build from nothing on
# a two-core machine gains more from that than from more batches to compile side by side.
set(T3D_UNITY_BATCH 16 CACHE STRING "Source files per unity batch")
# A test file is mostly the same headers and GoogleTest's templates again, so a batch saves more
# the more files it joins; a folder's program still gets several batches, which a machine's cores
# compile side by side.
set(T3D_TEST_UNITY_BATCH 16 CACHE STRING "Test files per unity batch of a folder's test program")

# GCC's full debug information (every variable and type of every template instance, as -g writes
# it) costs a third to two-fifths of a library's compile time and half again its memory; line
# tables (-g1) are all a backtrace, a profile or a sanitizer report needs. So under GCC the
# libraries, like the tests, are compiled with line tables after the build type's flags, except
# in a Debug build. A developer who wants locals in an optimised build configures with
# -DT3D_LIBRARY_DEBUG_INFO=-g.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(T3D_LIBRARY_DEBUG_INFO -g1 CACHE STRING "Debug information option of the libraries, after the build type's")
else()
  set(T3D_LIBRARY_DEBUG_INFO "" CACHE STRING "Debug information option of the libraries, after the build type's")
endif()

# t3d_library(<folder> [DEPS targets...] [PUBLIC_DEPS ...] [EXCLUDE files...])
# One static library per folder, named t3d_<folder>, from every .cpp/.c in the folder tree.
# Headers are included from the repository root: #include "core/filesystem.h".
function(t3d_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT sources)
    # A folder whose first sources have not landed yet still links as a header-only library.
    add_library(t3d_${folder} INTERFACE)
    target_include_directories(t3d_${folder} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(t3d_${folder} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(t3d_${folder} STATIC ${sources})
  target_include_directories(t3d_${folder} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(t3d_${folder} PUBLIC ${ARG_DEPS})
  set_target_properties(t3d_${folder} PROPERTIES UNITY_BUILD ${T3D_UNITY} UNITY_BUILD_BATCH_SIZE ${T3D_UNITY_BATCH})
  if(T3D_LIBRARY_DEBUG_INFO)
    target_compile_options(t3d_${folder} PRIVATE $<$<NOT:$<CONFIG:Debug>>:${T3D_LIBRARY_DEBUG_INFO}>)
  endif()
  # Coverage guides the fuzz programs through the code that reads outside bytes: it is compiled
  # into the folders that have fuzz programs (and so into everything those readers call), not
  # into those no fuzz program feeds (the booleans, the panels), where it would only slow the
  # sanitizer pass's tests that share these objects.
  if(T3D_FUZZ)
    file(GLOB fuzzers ${PROJECT_SOURCE_DIR}/fuzz/${folder}_*.cpp)
    if(fuzzers)
      target_compile_options(t3d_${folder} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endif()
endfunction()

# The test sources are more than half of the build's compile time, and most of that is reading
# GoogleTest's and the standard library's headers and generating code for their templates: they
# are compiled with light optimisation and line tables only (all a failure's backtrace needs).
# The libraries they test keep the build type's flags.
set(T3D_TEST_COMPILE_OPTIONS -O1 -g1 CACHE STRING "Compile options of the test sources, after the build type's")

# GoogleTest's header and the standard headers most test files include are read from a precompiled
# header instead of once per test file.
option(T3D_TEST_PCH "Precompile GoogleTest's and common standard headers once for every test program" ON)

# A compiler cache can reuse a compile that reads a precompiled header only when it can see which
# header was used: GCC must name it in its preprocessed output, and Clang must leave the build's
# time out of it. Without these every test file would be compiled again in each fresh checkout.
# The header's bytes still hold the paths it was compiled in: cmake/pch-sum-launch, in front of the
# cache, writes a sum of what the header is made of beside it, which the cache hashes in place of
# the header when CCACHE_PCH_EXTSUM is set (the Makefile sets it), so a test file compiled in one
# checkout is a hit in any other.
function(_t3d_pch_cacheable program)
  if(NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    return()
  endif()
  set_property(TARGET ${program} PROPERTY CXX_COMPILER_LAUNCHER
    ${PROJECT_SOURCE_DIR}/cmake/pch-sum-launch ${CMAKE_CXX_COMPILER_LAUNCHER})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${program} PRIVATE -fpch-preprocess)
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${program} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()

# Every folder's test programs read the same precompiled header, compiled once for the build (it
# is a hundred megabytes, and a build has over thirty test programs). A precompiled header serves a
# compile only with the same macros and language options as its own, so the programs that read it,
# and the header's own target, are given the same threading flags whether or not what they link
# asks for them.
function(_t3d_shared_test_pch_flags target)
  target_compile_options(${target} PRIVATE -pthread)
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  # GCC takes a batch's test files for headers and warns of every fixture in an anonymous
  # namespace that a test derives from, which is what a test file is meant to do.
  if(T3D_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

function(_t3d_shared_test_pch)
  if(TARGET t3d_test_pch)
    return()
  endif()
  set(source ${PROJECT_BINARY_DIR}/tests/t3d_test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The translation unit of the test programs' shared precompiled header.\n")
  add_library(t3d_test_pch OBJECT ${source})
  _t3d_test_program_options(t3d_test_pch)
  _t3d_shared_test_pch_flags(t3d_test_pch)
  target_precompile_headers(t3d_test_pch PRIVATE
    <gtest/gtest.h> <algorithm> <cmath> <filesystem> <fstream> <functional> <memory> <string> <vector>)
  _t3d_pch_cacheable(t3d_test_pch)
endfunction()

# _t3d_reuse_test_pch(<program>): the program reads the shared precompiled header (with
# T3D_TEST_PCH). A program of one test file reads it too: the thread sanitizer's build has over a
# dozen such programs, each of which otherwise reads GoogleTest's and the standard headers again.
function(_t3d_reuse_test_pch program)
  if(NOT T3D_TEST_PCH)
    return()
  endif()
  _t3d_shared_test_pch()
  _t3d_shared_test_pch_flags(${program})
  target_precompile_headers(${program} REUSE_FROM t3d_test_pch)
  _t3d_pch_cacheable(${program})
endfunction()

function(_t3d_test_program_options program)
  target_link_libraries(${program} PRIVATE t3d_testsupport)
  target_compile_options(${program} PRIVATE ${T3D_TEST_COMPILE_OPTIONS})
endfunction()

# t3d_test(<name> SOURCES files... [DEPS targets...] [LABELS unit|gl|e2e] [ENV VAR=value...])
# One executable and one CTest test per name; the name starts with its folder (core_paths).
function(t3d_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  _t3d_test_program_options(${name})
  _t3d_reuse_test_pch(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if("unit" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY T3D_UNIT_TESTS ${name})
  endif()
  set_property(GLOBAL PROPERTY T3D_TEST_PROGRAM_${name} ${name})
  _t3d_test_properties(${name} "${ARG_LABELS}" ${ARG_TIMEOUT} "${ARG_ENV}")
endfunction()

function(_t3d_test_properties name labels timeout env)
  # Under the sanitizers a test runs several times slower: its limit is the sanitizer passes' own
  # (the Makefile's 900 s), never below what the test asks for.
  if((T3D_SANITIZE OR T3D_TSAN) AND timeout LESS 900)
    set(timeout 900)
  endif()
  # An end-to-end test waits on its applications (two homes for the library's roads), X servers
  # and stand-ins, whose wall time a crowded machine stretches far more than their processor
  # time: its limit leaves room for that.
  if("e2e" IN_LIST labels AND timeout LESS 600)
    set(timeout 600)
  endif()
  # The software renderer builds a code generator of several megabytes for each shader it
  # compiles, and glibc hands blocks that large back to the kernel at once by default: every
  # compile then faulted its pages in afresh, a fifth of an application test's processor time.
  # Tests keep freed memory for the next block instead (no test measures the memory it holds).
  set(allocator "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456")
  # ctest starts the costliest tests first. End-to-end tests mostly wait on their application,
  # X server and stand-in agent, and some unit tests on stand-in peers and timers; GL tests keep
  # a core busy for a few seconds each. Started in that order, the waiting tests overlap the
  # others' work, and the GL tests fill the end of the run instead of a few long waits holding it
  # after the cores have gone idle. (A build that has run its tests orders them by the times it
  # measured.)
  set(cost 4)
  if("e2e" IN_LIST labels)
    set(cost 30)
  elseif("gl" IN_LIST labels)
    set(cost 1)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    TIMEOUT ${timeout}
    COST ${cost}
    ENVIRONMENT "T3D_SOURCE_DIR=${PROJECT_SOURCE_DIR};T3D_BINARY_DIR=${PROJECT_BINARY_DIR};${allocator};${env}")
endfunction()

# t3d_test_program(<test> <variable>): the executable target that runs the test, for a folder's
# CMakeLists that links a test with more or makes it depend on a helper program:
#   t3d_test_program(app_startup program)
#   target_link_libraries(${program} PRIVATE X11::X11)
# The variable is empty when no such test is configured.
function(t3d_test_program test variable)
  get_property(program GLOBAL PROPERTY T3D_TEST_PROGRAM_${test})
  set(${variable} "${program}" PARENT_SCOPE)
endfunction()

# t3d_folder_tests(<folder> DEPS targets... [ENV VAR=value...])
# One test per source file of tests/<folder>/: "paths.cpp" becomes the test core_paths.
# The label comes from the file name: "x.gl.cpp" is a gl test, "x.e2e.cpp" an e2e test, the rest unit.
#
# With T3D_TEST_PROGRAMS=folder (the default) the files of one folder and label share one program,
# <folder>_<label>_tests, and each test runs it with --t3d_source=<file>: the test main then runs
# only that file's tests, so every test still runs alone in its own process. With
# T3D_TEST_PROGRAMS=file each test is its own program, named as the test (a build of a few tests,
# like the thread sanitizer's, compiles only their files).
function(t3d_folder_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS;ENV" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(file IN LISTS files)
    get_filename_component(fname ${file} NAME)
    string(REGEX REPLACE "\\.cpp$" "" stem ${fname})
    set(label unit)
    if(stem MATCHES "\\.gl$")
      set(label gl)
    elseif(stem MATCHES "\\.e2e$")
      set(label e2e)
    endif()
    string(REGEX REPLACE "\\.(gl|e2e)$" "" stem ${stem})
    if(T3D_TEST_PROGRAMS STREQUAL "file")
      t3d_test(${folder}_${stem} SOURCES ${file} DEPS ${ARG_DEPS} LABELS ${label} ENV ${ARG_ENV})
      set(program ${folder}_${stem})
    else()
      set(program ${folder}_${label}_tests)
      if(NOT TARGET ${program})
        add_executable(${program})
        target_link_libraries(${program} PRIVATE ${ARG_DEPS})
        _t3d_test_program_options(${program})
        _t3d_reuse_test_pch(${program})
        if(label STREQUAL "unit")
          set_property(GLOBAL APPEND PROPERTY T3D_UNIT_TESTS ${program})
        endif()
      endif()
      target_sources(${program} PRIVATE ${file})
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${file})
      get_source_file_property(alone ${file} SKIP_UNITY_BUILD_INCLUSION)
      if(T3D_UNITY AND NOT alone)
        # Compiled through its batch, listed in the program for the editors.
        set_source_files_properties(${file} PROPERTIES HEADER_FILE_ONLY ON)
        list(APPEND batched_programs ${program})
        list(APPEND batched_${program} ${relative})
      endif()
      _t3d_road_cases(${file} cases)
      if(cases)
        # A road walked with and without a window manager is a test for each: the two walks
        # share nothing, and one process walking both needs the time of two.
        foreach(case IN LISTS cases)
          string(REGEX REPLACE "^([^=]*)=(.*)$" "\\1" suffix "${case}")
          string(REGEX REPLACE "^([^=]*)=(.*)$" "\\2" options "${case}")
          separate_arguments(options)
          add_test(NAME ${folder}_${stem}_${suffix} COMMAND ${program} --t3d_source=${relative} ${options})
          _t3d_test_properties(${folder}_${stem}_${suffix} ${label} 300 "${ARG_ENV}")
        endforeach()
      else()
        add_test(NAME ${folder}_${stem} COMMAND ${program} --t3d_source=${relative})
        _t3d_test_properties(${folder}_${stem} ${label} 300 "${ARG_ENV}")
      endif()
      set_property(GLOBAL PROPERTY T3D_TEST_PROGRAM_${folder}_${stem} ${program})
    endif()
    # An end-to-end test drives the built application and the stand-in agent on its own X server.
    if(label STREQUAL "e2e")
      find_package(X11 REQUIRED)
      target_link_libraries(${program} PRIVATE X11::X11)
      foreach(helper tarnivell3d t3d_printer_agent t3d_xdnd_drop)
        if(TARGET ${helper})
          add_dependencies(${program} ${helper})
        endif()
      endforeach()
    endif()
  endforeach()
  if(batched_programs)
    list(REMOVE_DUPLICATES batched_programs)
  endif()
  foreach(program IN LISTS batched_programs)
    _t3d_test_batches(${program} ${batched_${program}})
  endforeach()
endfunction()

# _t3d_road_cases(<file> <variable>): for a test file whose roads are walked with a window
# manager and without one (instantiated with the names "withWindowManager" and
# "withoutWindowManager"), the two tests it becomes, as "<suffix>=<options>" pairs: "bare" runs
# the walks without one and the file's unparameterised tests, "openbox" those with one. Empty for
# any other file.
function(_t3d_road_cases file variable)
  file(READ ${file} text)
  if(text MATCHES "\"withWindowManager\" : \"withoutWindowManager\"")
    set(${variable} "bare=--t3d_case=withoutWindowManager --t3d_plain" "openbox=--t3d_case=withWindowManager" PARENT_SCOPE)
  else()
    set(${variable} "" PARENT_SCOPE)
  endif()
endfunction()

# _t3d_test_batches(<program> <files...>): the program's test files, named relative to the
# checkout, compiled T3D_TEST_UNITY_BATCH at a time (0: all in one). CMake's own unity files name
# their sources by absolute path, and a test names its file with __FILE__, so every object would
# hold the checkout's path and a compiler cache would hit nothing in a clone in another folder.
# These batches include each file through the checkout's include path, which the cache names
# relative to the checkout; the test main still finds each file's tests by the file's name.
function(_t3d_test_batches program)
  set(batch 0)
  set(count 0)
  set(content "")
  set(batches "")
  list(LENGTH ARGN left)
  foreach(relative IN LISTS ARGN)
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR left "${left} - 1")
    if(left EQUAL 0 OR count EQUAL T3D_TEST_UNITY_BATCH)
      set(out ${CMAKE_CURRENT_BINARY_DIR}/${program}_batches/batch_${batch}.cpp)
      # Written only when its list changes, so a new configure recompiles nothing.
      file(CONFIGURE OUTPUT ${out} CONTENT "// Test files of ${program} compiled as one unit.\n${content}")
      list(APPEND batches ${out})
      math(EXPR batch "${batch} + 1")
      set(count 0)
      set(content "")
    endif()
  endforeach()
  target_sources(${program} PRIVATE ${batches})
endfunction()
