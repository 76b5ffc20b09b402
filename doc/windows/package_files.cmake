# What the Windows ZIP holds (`cpack` in the Windows build makes
# veltrask-<version>-win64.zip): the two programs, this README and the
# manual page as plain text and as HTML, all at the top of the archive, so
# that a sysop unpacks it and runs the program from there. mandoc, a tool of
# the build machine, formats the page.
find_program(VELTRASK_MANDOC mandoc REQUIRED)
set(veltrask_doc_out ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${veltrask_doc_out})
set(veltrask_page ${CMAKE_SOURCE_DIR}/doc/veltrask.1)

add_custom_command(OUTPUT ${veltrask_doc_out}/veltrask.txt
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/manual_text.sh ${VELTRASK_MANDOC} ${veltrask_page}
          ${veltrask_doc_out}/veltrask.txt
  DEPENDS ${veltrask_page} ${CMAKE_CURRENT_LIST_DIR}/manual_text.sh
  COMMENT "Formatting the manual page as text")
add_custom_command(OUTPUT ${veltrask_doc_out}/veltrask.html
  COMMAND ${VELTRASK_MANDOC} -Thtml ${veltrask_page} > ${veltrask_doc_out}/veltrask.html
  DEPENDS ${veltrask_page}
  COMMENT "Formatting the manual page as HTML")
add_custom_target(veltrask_docs ALL DEPENDS ${veltrask_doc_out}/veltrask.txt ${veltrask_doc_out}/veltrask.html)

install(TARGETS veltrask veltrask-os2 RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${veltrask_doc_out}/veltrask.txt ${veltrask_doc_out}/veltrask.html
        DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
