# The program's side of Tallyforge.
add_library(sonbinder_client_table STATIC table_writer.cc)
sonbinder_export_folder(sonbinder_client_table)
target_link_libraries(sonbinder_client_table
  PUBLIC sonbinder_client_messages sonbinder_script sonbinder_base sonbinder_platform
  sonbinder_interfaces)

sonbinder_test(table_writer_test
  SOURCES table_writer_test.cc
  LIBS sonbinder_client_table sonbinder_testing)
if(TARGET table_writer_test)
  # The test compiles through the real component, loaded from bin/.
  add_dependencies(table_writer_test Tallyforge)
endif()
