# Helpers shared by every folder's CMakeLists.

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
endfunction()

# t3d_test(<name> SOURCES files... [DEPS targets...] [LABELS unit|gl|e2e] [ENV VAR=value...])
# One executable and one CTest test per name; the name starts with its folder (core_paths).
function(t3d_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE t3d_testsupport ${ARG_DEPS})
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
  set_tests_properties(${name} PROPERTIES
    LABELS "${ARG_LABELS}"
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "T3D_SOURCE_DIR=${PROJECT_SOURCE_DIR};T3D_BINARY_DIR=${PROJECT_BINARY_DIR};${ARG_ENV}")
endfunction()

# t3d_folder_tests(<folder> DEPS targets... [ENV VAR=value...])
# One test per source file of tests/<folder>/: "paths.cpp" becomes the test core_paths.
# The label comes from the file name: "x.gl.cpp" is a gl test, "x.e2e.cpp" an e2e test, the rest unit.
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
    t3d_test(${folder}_${stem} SOURCES ${file} DEPS ${ARG_DEPS} LABELS ${label} ENV ${ARG_ENV})
  endforeach()
endfunction()
