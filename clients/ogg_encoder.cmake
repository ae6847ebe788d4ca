# The encoder client: loads Tunepress and keeps the timetable; its pool of
# encoding threads and the steps they take on each file.
add_library(sonbinder_client_ogg STATIC
  ${CMAKE_CURRENT_LIST_DIR}/encode_step.cc
  ${CMAKE_CURRENT_LIST_DIR}/encode_work.cc
  ${CMAKE_CURRENT_LIST_DIR}/encoding_pool.cc
  ${CMAKE_CURRENT_LIST_DIR}/ogg_encoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/timetable_store.cc
)
sonbinder_export_folder(sonbinder_client_ogg)
target_link_libraries(sonbinder_client_ogg
  PUBLIC sonbinder_audio sonbinder_base sonbinder_script sonbinder_timetable sonbinder_platform
         sonbinder_cache sonbinder_interfaces sonbinder_client_messages)

sonbinder_test(ogg_encoder_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ogg_encoder_test.cc
          ${CMAKE_CURRENT_LIST_DIR}/encoding_pool_test.cc
          ${CMAKE_CURRENT_LIST_DIR}/encode_step_test.cc
          ${CMAKE_CURRENT_LIST_DIR}/encode_step_posix_test.cc
          ${CMAKE_CURRENT_LIST_DIR}/timetable_store_test.cc
          ${CMAKE_CURRENT_LIST_DIR}/ogg_encoder_posix_test.cc
  LIBS sonbinder_client_ogg sonbinder_testing)
if(TARGET ogg_encoder_test)
  add_dependencies(ogg_encoder_test Tunepress)
endif()
