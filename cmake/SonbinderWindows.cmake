# Windows builds: the checks on what the built files export and import.

# The DLLs that every Windows machine has. A program with a window adds
# USER32.dll and GDI32.dll to its own list (the window program also
# COMDLG32.dll for its open-file dialog and SHELL32.dll for dropped files).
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

# sonbinder_win32_zip_add(TARGET...)
# Puts the targets' files into build-win/sonbinder-win32.zip
# (packaging/CMakeLists.txt).
set_property(GLOBAL PROPERTY SONBINDER_WIN32_ZIP_TARGETS "")
function(sonbinder_win32_zip_add)
  set_property(GLOBAL APPEND PROPERTY SONBINDER_WIN32_ZIP_TARGETS ${ARGN})
endfunction()
