# The manual page and the files of the Debian package's documentation
# folder, as Debian's policy wants them: the page compressed with gzip -9n
# (no name, no time stamp, so every build makes the same bytes) and a link
# veltrask-os2.1.gz to it; /usr/share/doc/veltrask/copyright in the
# machine-readable format and changelog.gz, the Debian changelog.
find_program(VELTRASK_GZIP gzip REQUIRED)
set(veltrask_doc_out ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${veltrask_doc_out})

set(veltrask_compressed)
foreach(pair "doc/veltrask.1=veltrask.1.gz" "doc/debian/changelog=changelog.gz")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  add_custom_command(OUTPUT ${veltrask_doc_out}/${compressed}
    COMMAND ${VELTRASK_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${veltrask_doc_out}/${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    COMMENT "Compressing ${source}")
  list(APPEND veltrask_compressed ${veltrask_doc_out}/${compressed})
endforeach()
add_custom_target(veltrask_docs ALL DEPENDS ${veltrask_compressed})
file(CREATE_LINK veltrask.1.gz ${veltrask_doc_out}/veltrask-os2.1.gz SYMBOLIC)

install(FILES ${veltrask_doc_out}/veltrask.1.gz ${veltrask_doc_out}/veltrask-os2.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/doc/debian/copyright ${veltrask_doc_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
