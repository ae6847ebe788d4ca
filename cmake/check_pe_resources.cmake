# Checks the resources of a Windows executable or DLL:
#   cmake -DWINDRES=... -DFILE=... -DDESCRIPTION=... -DVERSION=... -DMANIFEST=0|1 -P check_pe_resources.cmake
# A version resource with the product name, the file version, the
# description, and our own company name and copyright; with MANIFEST=1 also
# the application manifest (resource 1 of type 24) with per-monitor DPI
# awareness, long path awareness, the supported systems and common controls
# 6. The resources are read back by windres itself.
cmake_policy(VERSION 3.25)
execute_process(COMMAND ${WINDRES} -i ${FILE} -O rc OUTPUT_VARIABLE rc RESULT_VARIABLE result
                ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${WINDRES} cannot read the resources of ${FILE}: ${error}")
endif()
set(wanted
  "VERSIONINFO"
  "VALUE \"ProductName\", \"sonBinder\""
  "VALUE \"FileVersion\", \"${VERSION}\""
  "VALUE \"FileDescription\", \"${DESCRIPTION}\""
  "VALUE \"CompanyName\", \"sonBinder developers\""
  "VALUE \"LegalCopyright\", \"Copyright (C) sonBinder developers\"")
if(MANIFEST)
  # windres shows a manifest as its bytes in quoted pieces; look at them
  # joined.
  string(REGEX REPLACE "\"[ \t\r\n]*\"" "" joined "${rc}")
  list(APPEND wanted "PerMonitorV2" "true/pm" "<longPathAware" ">true</longPathAware>" "Microsoft.Windows.Common-Controls"
       "6.0.0.0" "6595b64144ccf1df" "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
       "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}")
else()
  set(joined "${rc}")
endif()
foreach(text IN LISTS wanted)
  string(FIND "${joined}" "${text}" at)
  if(at EQUAL -1)
    string(FIND "${rc}" "${text}" at)
  endif()
  if(at EQUAL -1)
    message(FATAL_ERROR "${FILE}: no ${text} in its resources:\n${rc}")
  endif()
endforeach()
if(NOT MANIFEST)
  string(FIND "${rc}" " 24 " manifest_at)
  if(NOT manifest_at EQUAL -1)
    message(FATAL_ERROR "${FILE}: a DLL with an application manifest")
  endif()
endif()
message(STATUS "${FILE}: version ${VERSION}, \"${DESCRIPTION}\"")
