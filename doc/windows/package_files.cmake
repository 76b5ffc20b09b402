# What the Windows ZIP holds (`cpack` in the Windows build makes
# veltrask-<version>-win64.zip): the two programs, the README as README.txt
# (Markdown reads as plain text, and Notepad opens a .txt with a double
# click), the LICENSE and the manual page as plain text and as HTML, all in
# one folder veltrask-<version>-win64, so that unpacking it makes one folder
# a sysop runs the program from, not a dozen loose files. The text files
# have Windows line ends. mandoc, a tool of the build machine,
# formats the page.
find_program(VELTRASK_MANDOC mandoc REQUIRED)
set(veltrask_doc_out ${CMAKE_BINARY_DIR}/doc)
set(veltrask_zip_texts ${veltrask_doc_out}/zip)
file(MAKE_DIRECTORY ${veltrask_zip_texts})
set(veltrask_page ${CMAKE_SOURCE_DIR}/doc/veltrask.1)
set(veltrask_line_ends ${CMAKE_CURRENT_LIST_DIR}/windows_line_ends.cmake)

add_custom_command(OUTPUT ${veltrask_zip_texts}/veltrask.txt
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/manual_text.sh ${VELTRASK_MANDOC} ${veltrask_page}
          ${veltrask_doc_out}/veltrask.txt
  COMMAND ${CMAKE_COMMAND} -DINPUT=${veltrask_doc_out}/veltrask.txt -DOUTPUT=${veltrask_zip_texts}/veltrask.txt
          -P ${veltrask_line_ends}
  DEPENDS ${veltrask_page} ${CMAKE_CURRENT_LIST_DIR}/manual_text.sh ${veltrask_line_ends}
  COMMENT "Formatting the manual page as text")
add_custom_command(OUTPUT ${veltrask_zip_texts}/veltrask.html
  COMMAND ${VELTRASK_MANDOC} -Thtml ${veltrask_page} > ${veltrask_doc_out}/veltrask.html
  COMMAND ${CMAKE_COMMAND} -DINPUT=${veltrask_doc_out}/veltrask.html -DOUTPUT=${veltrask_zip_texts}/veltrask.html
          -P ${veltrask_line_ends}
  DEPENDS ${veltrask_page} ${veltrask_line_ends}
  COMMENT "Formatting the manual page as HTML")
set(veltrask_zip_files ${veltrask_zip_texts}/veltrask.txt ${veltrask_zip_texts}/veltrask.html)
foreach(pair "README.md=README.txt" "LICENSE=LICENSE")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 packed)
  add_custom_command(OUTPUT ${veltrask_zip_texts}/${packed}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/${name} -DOUTPUT=${veltrask_zip_texts}/${packed}
            -P ${veltrask_line_ends}
    DEPENDS ${CMAKE_SOURCE_DIR}/${name} ${veltrask_line_ends}
    COMMENT "Giving ${name} Windows line ends")
  list(APPEND veltrask_zip_files ${veltrask_zip_texts}/${packed})
endforeach()
add_custom_target(veltrask_docs ALL DEPENDS ${veltrask_zip_files})

install(TARGETS veltrask veltrask-os2 RUNTIME DESTINATION .)
install(FILES ${veltrask_zip_files} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
