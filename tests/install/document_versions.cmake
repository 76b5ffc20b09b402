# Holds the documents to the version of project() in CMakeLists.txt: the
# top entry of the Debian changelog, the manual page's title line, and every
# version the page shows in its examples (the version text "VELTRASK v1.00D"
# and the ZIP's name), so that a new version cannot leave one behind.
#
# Usage: cmake -DVERSION=<version> -DCHANGELOG=<file> -DMANUAL=<file> -P document_versions.cmake
foreach(variable VERSION CHANGELOG MANUAL)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "document_versions.cmake needs -D${variable}=...")
  endif()
endforeach()

set(mismatches)
# `found` is what `where` says the version is.
function(expect_version where found)
  if(NOT found STREQUAL VERSION)
    set(mismatches "${mismatches}\n  ${where}: ${found}" PARENT_SCOPE)
  endif()
endfunction()

# "veltrask (1.00) unstable; urgency=medium": the first line is the newest entry.
file(STRINGS "${CHANGELOG}" entries LIMIT_COUNT 1)
if(entries MATCHES "^veltrask \\(([^)]*)\\) ")
  expect_version("${CHANGELOG}, top entry" "${CMAKE_MATCH_1}")
else()
  set(mismatches "${mismatches}\n  ${CHANGELOG}: no \"veltrask (<version>)\" on the first line")
endif()

# .TH VELTRASK 1 <date> "VELTRASK 1.00" "General Commands Manual"
file(STRINGS "${MANUAL}" title REGEX "^\\.TH ")
if(title MATCHES "\"VELTRASK ([^\"]*)\"")
  expect_version("${MANUAL}, .TH line" "${CMAKE_MATCH_1}")
else()
  set(mismatches "${mismatches}\n  ${MANUAL}: no .TH line with \"VELTRASK <version>\"")
endif()

# The examples: "VELTRASK v1.00D" and veltrask\-1.00\-win64.zip.
file(READ "${MANUAL}" page)
string(REGEX MATCHALL "VELTRASK v[0-9.]+[DO]" shown "${page}")
foreach(text IN LISTS shown)
  string(REGEX REPLACE "^VELTRASK v(.*)[DO]$" "\\1" found "${text}")
  expect_version("${MANUAL}, \"${text}\"" "${found}")
endforeach()
string(REGEX MATCHALL "veltrask\\\\-[0-9.]+\\\\-win64" shown "${page}")
foreach(text IN LISTS shown)
  string(REGEX REPLACE "^veltrask\\\\-(.*)\\\\-win64$" "\\1" found "${text}")
  expect_version("${MANUAL}, ${text}.zip" "${found}")
endforeach()

if(mismatches)
  message(FATAL_ERROR "The project's version is ${VERSION}; the documents say otherwise:${mismatches}")
endif()
