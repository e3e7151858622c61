# The native Windows console build and its ZIP (cpack -G ZIP in the build
# folder gives ncabs-VERSION-win64.zip).
#
# Each tool is one static .exe, needing nothing beside it but the system's
# own DLLs. It carries an application manifest that makes the process code
# page UTF-8, and its version. It enters at wmain, so that it gets its
# arguments as typed, and it is linked without a time stamp, so that two
# builds give the same bytes.
foreach(tool ncabs ncabs-check ncabs-expand)
  set(NCABS_RC_TOOL ${tool})
  set(NCABS_RC_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/ncabs.manifest)
  if(tool STREQUAL "ncabs")
    set(NCABS_RC_DESCRIPTION "ncabs: incremental (G91) NC programs to absolute (G90)")
  elseif(tool STREQUAL "ncabs-check")
    set(NCABS_RC_DESCRIPTION "ncabs-check: compares the toolpaths of an NC program and its conversion")
  else()
    set(NCABS_RC_DESCRIPTION "ncabs-expand: the absolute program an NC program makes, written out and proven")
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/tool.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${tool}.rc @ONLY)
  target_sources(${tool} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${tool}.rc)
  target_link_options(${tool} PRIVATE -municode -static -s -Wl,--no-insert-timestamp)
endforeach()

# The documents, as text with CR LF line ends that any Windows editor
# opens: the README, the manual pages rendered by groff, the licence.
find_program(NCABS_GROFF groff REQUIRED)
set(docs ${CMAKE_CURRENT_BINARY_DIR}/windows-docs)
set(crlf ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake)
foreach(page ncabs ncabs-check ncabs-expand)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${CMAKE_CURRENT_BINARY_DIR}/${page}.1 @ONLY)
endforeach()
add_custom_command(
  OUTPUT ${docs}/README.txt ${docs}/LICENSE.txt ${docs}/ncabs.txt ${docs}/ncabs-check.txt ${docs}/ncabs-expand.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${docs}
  COMMAND ${NCABS_GROFF} -man -Tascii -P-c -P-b -P-u -P-o ${CMAKE_CURRENT_BINARY_DIR}/ncabs.1 > ${docs}/ncabs.lf
  COMMAND ${NCABS_GROFF} -man -Tascii -P-c -P-b -P-u -P-o ${CMAKE_CURRENT_BINARY_DIR}/ncabs-check.1
          > ${docs}/ncabs-check.lf
  COMMAND ${NCABS_GROFF} -man -Tascii -P-c -P-b -P-u -P-o ${CMAKE_CURRENT_BINARY_DIR}/ncabs-expand.1
          > ${docs}/ncabs-expand.lf
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/README.md -DOUT=${docs}/README.txt -P ${crlf}
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/LICENSE -DOUT=${docs}/LICENSE.txt -P ${crlf}
  COMMAND ${CMAKE_COMMAND} -DIN=${docs}/ncabs.lf -DOUT=${docs}/ncabs.txt -P ${crlf}
  COMMAND ${CMAKE_COMMAND} -DIN=${docs}/ncabs-check.lf -DOUT=${docs}/ncabs-check.txt -P ${crlf}
  COMMAND ${CMAKE_COMMAND} -DIN=${docs}/ncabs-expand.lf -DOUT=${docs}/ncabs-expand.txt -P ${crlf}
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${crlf}
          ${CMAKE_CURRENT_BINARY_DIR}/ncabs.1 ${CMAKE_CURRENT_BINARY_DIR}/ncabs-check.1
          ${CMAKE_CURRENT_BINARY_DIR}/ncabs-expand.1
  VERBATIM)
add_custom_target(ncabs_windows_docs ALL
                  DEPENDS ${docs}/README.txt ${docs}/LICENSE.txt ${docs}/ncabs.txt ${docs}/ncabs-check.txt
                          ${docs}/ncabs-expand.txt)

install(TARGETS ncabs ncabs-check ncabs-expand RUNTIME DESTINATION .)
install(FILES ${docs}/README.txt ${docs}/LICENSE.txt ${docs}/ncabs.txt ${docs}/ncabs-check.txt
              ${docs}/ncabs-expand.txt ${CMAKE_CURRENT_LIST_DIR}/convert_all.bat
              ${CMAKE_CURRENT_LIST_DIR}/expand_all.bat DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)

set(CPACK_PACKAGE_NAME ncabs)
set(CPACK_PACKAGE_VENDOR "ncabs developers")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ncabs-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
