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
  # A test that hangs fails after five minutes instead of stalling the run.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "SONBINDER_SOURCE_DIR=${PROJECT_SOURCE_DIR}" TIMEOUT 300)
endfunction()

# sonbinder_component(NAME sources... LIBS libraries...)
# A shared library loaded at run time, named NAME.so in bin/.
function(sonbinder_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(WIN32)
    # NAME.dll; the export table and the imports are checked by tests.
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll")
    sonbinder_check_exports_only_create_interface(${name})
    sonbinder_check_imports(${name})
    sonbinder_win32_zip_add(${name})
    return()
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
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
endfunction()
