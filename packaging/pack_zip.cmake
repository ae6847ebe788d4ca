# Packs the Windows zip at build time:
#   cmake -DROOT=zip_root -DFOLDER=sonbinder-win32 -DZIP=file.zip -DREADME=README.txt -P pack_zip.cmake
# ROOT/FOLDER holds the programs and components already. README is written
# beside them with CR LF line ends, as Windows editors expect. Every entry of
# the zip carries one time: SOURCE_DATE_EPOCH when it is set (string(TIMESTAMP)
# takes it from the environment), otherwise the time of the build.
cmake_policy(VERSION 3.25)
file(READ ${README} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${ROOT}/${FOLDER}/README.txt "${text}")
string(TIMESTAMP stamp "%Y-%m-%d %H:%M:%S UTC" UTC)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip "--mtime=${stamp}" ${FOLDER}
  WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot pack ${ZIP}")
endif()
