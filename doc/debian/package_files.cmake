# The manual page and the files of the Debian package's documentation
# folder, as Debian's policy wants them: the page compressed with gzip -9n
# (no name, no time stamp, so every build makes the same bytes) and a link
# veltrask-os2.1.gz to it; /usr/share/doc/veltrask/copyright in the
# machine-readable format and changelog.gz, the Debian changelog.
find_program(VELTRASK_GZIP gzip REQUIRED)
set(veltrask_doc_out ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${veltrask_doc_out})

# The changelog and the copyright file name the maintainer as
# @VELTRASK_PACKAGE_MAINTAINER@, filled in here.
configure_file(${CMAKE_SOURCE_DIR}/doc/debian/changelog ${veltrask_doc_out}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/doc/debian/copyright ${veltrask_doc_out}/copyright @ONLY)

set(veltrask_compressed)
foreach(pair "${CMAKE_SOURCE_DIR}/doc/veltrask.1=veltrask.1.gz" "${veltrask_doc_out}/changelog=changelog.gz")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  add_custom_command(OUTPUT ${veltrask_doc_out}/${compressed}
    COMMAND ${VELTRASK_GZIP} -9n -c ${source} > ${veltrask_doc_out}/${compressed}
    DEPENDS ${source}
    COMMENT "Compressing ${source}")
  list(APPEND veltrask_compressed ${veltrask_doc_out}/${compressed})
endforeach()
add_custom_target(veltrask_docs ALL DEPENDS ${veltrask_compressed})
file(CREATE_LINK veltrask.1.gz ${veltrask_doc_out}/veltrask-os2.1.gz SYMBOLIC)

install(FILES ${veltrask_doc_out}/veltrask.1.gz ${veltrask_doc_out}/veltrask-os2.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${veltrask_doc_out}/copyright ${veltrask_doc_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
