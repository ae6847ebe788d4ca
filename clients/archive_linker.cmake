# The program's side of Packwright (included by clients/CMakeLists.txt).
add_library(sonbinder_client_linker STATIC ${CMAKE_CURRENT_SOURCE_DIR}/archive_linker.cc)
sonbinder_export_folder(sonbinder_client_linker)
# The display through its neutral headers only; the program links a backend.
target_link_libraries(sonbinder_client_linker
  PUBLIC sonbinder_client_messages sonbinder_display sonbinder_script sonbinder_base sonbinder_platform sonbinder_interfaces)

# Loads the real bin/Packwright.so, as the program does.
sonbinder_test(archive_linker_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/archive_linker_test.cc
          ${CMAKE_CURRENT_SOURCE_DIR}/archive_linker_posix_test.cc
  LIBS sonbinder_client_linker sonbinder_ui sonbinder_testing)
if(TARGET archive_linker_test AND NOT WIN32)
  target_link_libraries(archive_linker_test PRIVATE util)  # forkpty
endif()
# The same tests' other half, built into a folder without components.
sonbinder_test(archive_linker_without_component_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/archive_linker_test.cc
  LIBS sonbinder_client_linker sonbinder_ui sonbinder_testing)
if(TARGET archive_linker_test)
  add_dependencies(archive_linker_test Packwright)
  target_compile_definitions(archive_linker_without_component_test
    PRIVATE SONBINDER_TEST_WITHOUT_COMPONENT)
  set_target_properties(archive_linker_without_component_test PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/without_components)
endif()
