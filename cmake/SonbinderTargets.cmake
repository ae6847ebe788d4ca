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

# sonbinder_test(NAME SOURCES sources... LIBS libraries... [LABELS labels...])
# One GoogleTest executable, placed in bin/ beside the components so that
# tests load them exactly as the program does. The label "codepage" marks
# tests that the Windows run repeats under a second system code page.
function(sonbinder_test name)
  if(NOT SONBINDER_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  # Tests that only work on one system say so in their name (_posix_test.cc,
  # _win32_test.cc) and are left out elsewhere; an executable left without
  # tests is not made.
  foreach(other posix win32)
    if(NOT SONBINDER_BACKEND STREQUAL other)
      list(FILTER ARG_SOURCES EXCLUDE REGEX "_${other}_test\\.cc$")
    endif()
  endforeach()
  set(tests ${ARG_SOURCES})
  list(FILTER tests INCLUDE REGEX "_test\\.cc$")
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  sonbinder_own_folder(${name})
  # A test that hangs fails after five minutes instead of stalling the run.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "SONBINDER_SOURCE_DIR=${PROJECT_SOURCE_DIR}" TIMEOUT 300
               LABELS "${ARG_LABELS}")
endfunction()

# sonbinder_static_runtime(TARGET)
# Links the C++ runtime (libstdc++, libgcc) into TARGET, as the Windows
# build links it into every program and DLL: the program and each component
# then carry the part they use, bound at link time, instead of loading the
# shared runtime and looking up its symbols at every start. Nothing crosses
# a component's boundary but its interface (no exceptions, no standard
# library objects), so each may keep a runtime of its own. Sanitized builds
# keep the shared runtime, whose allocations the sanitizers see.
function(sonbinder_static_runtime target)
  if(WIN32 OR SONBINDER_SANITIZE OR SONBINDER_FUZZ OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    return()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
endfunction()

# sonbinder_component(NAME sources... LIBS libraries...)
# A library loaded at run time from bin/, exporting CreateInterface and
# nothing else, with a test that checks its export table. Everything that
# depends on the platform's kind of shared library is decided here.
function(sonbinder_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  sonbinder_own_folder(${name})
  if(WIN32)
    # A DLL exports what SONBINDER_EXPORT marks; linked statically (the
    # toolchain file) it needs no runtime DLLs beside it. Tests check its
    # export and import tables; it goes into the Windows zip.
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll")
    sonbinder_check_exports_only_create_interface(${name})
    sonbinder_check_imports(${name})
    sonbinder_win32_zip_add(${name})
    return()
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
  sonbinder_static_runtime(${name})
  if(NOT SONBINDER_SANITIZE AND NOT SONBINDER_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set(map ${PROJECT_SOURCE_DIR}/cmake/component.map)
  target_link_options(${name} PRIVATE -Wl,--version-script=${map})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
  if(SONBINDER_TESTS)
    add_test(NAME ${name}_exports_only_create_interface
      COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${name}> -DNM=${CMAKE_NM}
              -P ${PROJECT_SOURCE_DIR}/cmake/check_exports.cmake)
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
