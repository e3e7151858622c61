# Installation: the tools, their manual pages (compressed, as Debian wants it),
# the licence as the copyright file and the changelog.
include(GNUInstallDirs)
set(NCABS_MAINTAINER "ncabs developers <maintainers@ncabs.dev>" CACHE STRING
    "Maintainer named in the Debian package and its changelog")
configure_file(${PROJECT_SOURCE_DIR}/man/ncabs.1.in ${CMAKE_CURRENT_BINARY_DIR}/ncabs.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/man/ncabs-check.1.in ${CMAKE_CURRENT_BINARY_DIR}/ncabs-check.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/man/ncabs-expand.1.in ${CMAKE_CURRENT_BINARY_DIR}/ncabs-expand.1 @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/ncabs.1.gz ${CMAKE_CURRENT_BINARY_DIR}/ncabs-check.1.gz
         ${CMAKE_CURRENT_BINARY_DIR}/ncabs-expand.1.gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/ncabs.1 > ${CMAKE_CURRENT_BINARY_DIR}/ncabs.1.gz
  COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/ncabs-check.1 > ${CMAKE_CURRENT_BINARY_DIR}/ncabs-check.1.gz
  COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/ncabs-expand.1 > ${CMAKE_CURRENT_BINARY_DIR}/ncabs-expand.1.gz
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/ncabs.1 ${CMAKE_CURRENT_BINARY_DIR}/ncabs-check.1
          ${CMAKE_CURRENT_BINARY_DIR}/ncabs-expand.1 ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(ncabs_docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/ncabs.1.gz
                  ${CMAKE_CURRENT_BINARY_DIR}/ncabs-check.1.gz ${CMAKE_CURRENT_BINARY_DIR}/ncabs-expand.1.gz
                  ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(TARGETS ncabs ncabs-check ncabs-expand RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ncabs.1.gz ${CMAKE_CURRENT_BINARY_DIR}/ncabs-check.1.gz
              ${CMAKE_CURRENT_BINARY_DIR}/ncabs-expand.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# A Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME ncabs)
set(CPACK_PACKAGE_VENDOR "ncabs developers")
set(CPACK_PACKAGE_CONTACT "${NCABS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "convert incremental (G91) NC part programs to absolute (G90)
ncabs reads a G-code part program whose motion words are incremental and
writes the same program with absolute X, Y and Z words, keeping every other
character. It takes the start position from the program's G92 line or asks
for it at the console. ncabs-check simulates the original and the converted
program as a Fanuc-type control and shows every line where their toolpaths
differ, with an SVG backplot of both. ncabs-expand writes the absolute
program that the control executes, canned cycles and subprogram calls
written out (with --flat, as plain moves for controls without canned
cycles), and proves it by the same simulation before the file appears.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ncabs)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
