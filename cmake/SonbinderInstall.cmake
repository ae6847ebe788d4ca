# What `cmake --install` lays out, and the Debian package of that layout.
#
#   bin/sonbinder                      a link to ../lib/sonbinder/sonbinder
#   bin/sonbinder-inspect              the inspector (it loads no component)
#   lib/sonbinder/sonbinder            the program, and beside it the three
#   lib/sonbinder/{Tunepress,Tallyforge,Packwright}.so   components it loads
#   share/man/man1/sonbinder.1
#   share/bash-completion/completions/sonbinder
#   share/doc/sonbinder/               README.md, the rules page and the
#                                      licence of the maths set (musl)
#                                      linked into Tunepress
#
# The program loads its components from the folder of its own resolved path,
# so the link in bin/ finds them in lib/sonbinder/.
include(GNUInstallDirs)

set(SONBINDER_INSTALL_LIBDIR lib/sonbinder)
install(TARGETS sonbinder RUNTIME DESTINATION ${SONBINDER_INSTALL_LIBDIR})
install(TARGETS Tunepress Tallyforge Packwright LIBRARY DESTINATION ${SONBINDER_INSTALL_LIBDIR})
install(TARGETS sonbinder-inspect RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A relative link, made once in the build folder and installed as a link.
set(SONBINDER_LINK_DIR ${CMAKE_BINARY_DIR}/install-link)
file(MAKE_DIRECTORY ${SONBINDER_LINK_DIR})
file(CREATE_LINK ../${SONBINDER_INSTALL_LIBDIR}/sonbinder ${SONBINDER_LINK_DIR}/sonbinder SYMBOLIC)
install(FILES ${SONBINDER_LINK_DIR}/sonbinder DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/docs/sonbinder.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/sonbinder.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME sonbinder)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/rules.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sonbinder)
if(NOT WIN32)
  install(FILES ${SONBINDER_LINUX_DEPS}/share/doc/musl/COPYRIGHT
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sonbinder RENAME musl-COPYRIGHT)
endif()

# cpack -G DEB: the same layout under /usr; the library dependencies
# (libogg, the C++ runtime; libvorbis is linked into Tunepress) are read from the
# binaries by dpkg-shlibdeps. libcurl is loaded at run time, on an HTTP
# cache's first request, so it is named here (7.85 for
# CURLOPT_PROTOCOLS_STR).
set(CPACK_PACKAGE_NAME sonbinder)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "sonBinder developers <sonbinder@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Batch tool that packs game sound into QPK volumes and tables")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0)")
# The components sit in a private folder, not on the library path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${SONBINDER_INSTALL_LIBDIR})
include(CPack)
