# sonbinder_export_folder(TARGET)
# Makes the headers of the calling folder, and only those, reachable to
# TARGET and its users, by the names used in the tree ("platform/file.h").
# A header of a folder that TARGET does not link cannot be included.
function(sonbinder_export_folder target)
  sonbinder_folder_root(root)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# sonbinder_folder_root(VAR)
# Sets VAR to a folder in the build tree that holds only a link to the
# calling source folder, under its path from the project root.
function(sonbinder_folder_root var)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" key "${folder}")
  set(root ${CMAKE_BINARY_DIR}/exported/${key})
  if(NOT EXISTS ${root}/${folder})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  set(${var} ${root} PARENT_SCOPE)
endfunction()

# sonbinder_own_folder(TARGET)
# Lets an executable or component include the headers of its own folder.
function(sonbinder_own_folder target)
  sonbinder_folder_root(root)
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# sonbinder_test(NAME sources... LIBS libraries...)
# One GoogleTest executable, placed in bin/ beside the components so that
# tests load them exactly as the program does.
function(sonbinder_test name)
  if(NOT SONBINDER_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  sonbinder_own_folder(${name})
  # A test that hangs fails after five minutes instead of stalling the run.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "SONBINDER_SOURCE_DIR=${PROJECT_SOURCE_DIR}" TIMEOUT 300)
endfunction()

# sonbinder_component(NAME sources... LIBS libraries...)
# A shared library loaded at run time, named NAME.so in bin/.
function(sonbinder_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  sonbinder_own_folder(${name})
  if(NOT SONBINDER_SANITIZE AND NOT SONBINDER_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# sonbinder_fuzzer(NAME sources... LIBS libraries...)
# A libFuzzer target (clang only), built when SONBINDER_FUZZ is on.
function(sonbinder_fuzzer name)
  if(NOT SONBINDER_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  sonbinder_own_folder(${name})
endfunction()
