# Windows builds: the checks on what the built files export and import.

# The DLLs that every Windows machine has. A program with a window adds
# USER32.dll and GDI32.dll to its own list (the window program also
# COMDLG32.dll for its open-file dialog, SHELL32.dll for dropped files and
# ole32.dll for its taskbar button's progress).
set(SONBINDER_SYSTEM_DLLS KERNEL32.dll msvcrt.dll)
# What the shared encode cache adds to a program that uses it: SHA-256
# (BCrypt) and HTTP (WinHTTP), both part of every Windows since Vista.
set(SONBINDER_CACHE_DLLS bcrypt.dll WINHTTP.dll)

# sonbinder_check_imports(TARGET [EXTRA dlls...])
# A test that fails when TARGET imports a DLL other than the system ones:
# the zip holds nothing but the program and its components.
function(sonbinder_check_imports target)
  cmake_parse_arguments(ARG "" "" "EXTRA" ${ARGN})
  if(NOT SONBINDER_TESTS)
    return()
  endif()
  add_test(NAME ${target}_imports_only_system_dlls
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DFILE=$<TARGET_FILE:${target}>
            -DMODE=imports "-DALLOWED=${SONBINDER_SYSTEM_DLLS};${ARG_EXTRA}"
            -P ${PROJECT_SOURCE_DIR}/cmake/check_pe_tables.cmake)
endfunction()

# sonbinder_windows_program(TARGET)
# Links a program large address aware (each encoding thread holds a whole
# WAV file and its Ogg file: on a 64-bit Windows the 32-bit program may then
# use 4 GB instead of 2) and terminal server aware (no compatibility shims
# on a terminal server or an RDP build agent), and adds the test that reads
# both back from the headers, with the restricted DLL search (main.cc).
function(sonbinder_windows_program target)
  target_link_options(${target} PRIVATE -Wl,--large-address-aware -Wl,--tsaware)
  if(NOT SONBINDER_TESTS)
    return()
  endif()
  add_test(NAME ${target}_headers
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DFILE=$<TARGET_FILE:${target}>
            -DMODE=headers -P ${PROJECT_SOURCE_DIR}/cmake/check_pe_tables.cmake)
endfunction()

# sonbinder_check_exports_only_create_interface(TARGET)
function(sonbinder_check_exports_only_create_interface target)
  if(NOT SONBINDER_TESTS)
    return()
  endif()
  add_test(NAME ${target}_exports_only_create_interface
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DFILE=$<TARGET_FILE:${target}>
            -DMODE=exports -DALLOWED=CreateInterface
            -P ${PROJECT_SOURCE_DIR}/cmake/check_pe_tables.cmake)
endfunction()

# windows.h without min/max macros and the rarely used parts; Windows 7 and
# later (SetThreadErrorMode).
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)
# M_PI and the other constants of math.h, as on POSIX.
add_compile_definitions(_USE_MATH_DEFINES)

# What each file of the zip says it is (its version resource).
set(SONBINDER_DESCRIPTION_sonbinder_window "sonBinder (window program)")
set(SONBINDER_DESCRIPTION_sonbinder "sonBinder (console program)")
set(SONBINDER_DESCRIPTION_sonbinder-inspect "sonBinder inspector of volumes and tables")
set(SONBINDER_DESCRIPTION_Tunepress "sonBinder Ogg Vorbis encoder component (Tunepress)")
set(SONBINDER_DESCRIPTION_Tallyforge "sonBinder table compiler component (Tallyforge)")
set(SONBINDER_DESCRIPTION_Packwright "sonBinder archive linker component (Packwright)")

# sonbinder_win32_resources(TARGET)
# Links a version resource (product, file version, description, company
# and copyright) into
# TARGET, and into a program also its application manifest: per-monitor DPI
# aware, the supported systems, common controls 6, run as the user.
function(sonbinder_win32_resources target)
  set(SONBINDER_RC_TARGET ${target})
  set(SONBINDER_RC_DESCRIPTION "${SONBINDER_DESCRIPTION_${target}}")
  if(SONBINDER_RC_DESCRIPTION STREQUAL "")
    message(FATAL_ERROR "no description for ${target} in cmake/SonbinderWindows.cmake")
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/win32_resources)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(SONBINDER_RC_FILE_TYPE VFT_APP)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/win32_manifest.xml.in ${dir}/${target}.manifest @ONLY)
    set(SONBINDER_RC_MANIFEST "1 24 \"${dir}/${target}.manifest\"")
  else()
    set(SONBINDER_RC_FILE_TYPE VFT_DLL)
    set(SONBINDER_RC_MANIFEST "")
  endif()
  # The file names come from the target (generator expressions).
  configure_file(${PROJECT_SOURCE_DIR}/cmake/win32_resources.rc.in ${dir}/${target}.rc.in @ONLY)
  file(GENERATE OUTPUT ${dir}/${target}.rc INPUT ${dir}/${target}.rc.in)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  if(type STREQUAL "EXECUTABLE")
    set_source_files_properties(${dir}/${target}.rc PROPERTIES OBJECT_DEPENDS ${dir}/${target}.manifest)
  endif()
  if(SONBINDER_TESTS)
    add_test(NAME ${target}_has_version_resource
      COMMAND ${CMAKE_COMMAND} -DWINDRES=${CMAKE_RC_COMPILER} -DFILE=$<TARGET_FILE:${target}>
              "-DDESCRIPTION=${SONBINDER_RC_DESCRIPTION}" -DVERSION=${PROJECT_VERSION}
              -DMANIFEST=$<STREQUAL:${type},EXECUTABLE>
              -P ${PROJECT_SOURCE_DIR}/cmake/check_pe_resources.cmake)
  endif()
endfunction()

# sonbinder_win32_zip_add(TARGET...)
# Puts the targets' files into build-win/sonbinder-win32.zip
# (packaging/CMakeLists.txt), each with its version resource.
set_property(GLOBAL PROPERTY SONBINDER_WIN32_ZIP_TARGETS "")
function(sonbinder_win32_zip_add)
  set_property(GLOBAL APPEND PROPERTY SONBINDER_WIN32_ZIP_TARGETS ${ARGN})
  foreach(target IN LISTS ARGN)
    sonbinder_win32_resources(${target})
  endforeach()
endfunction()
