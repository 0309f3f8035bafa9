# debian/copyright and debian/changelog are LICENSE and CHANGELOG.md in
# Debian's form, as the build generates them, and CHANGELOG.md's newest entry
# is the project's version and release date.
#
# cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DVERSION=... -DDATE=... -P check_debian_files.cmake
foreach(name copyright changelog)
  file(READ ${SOURCE_DIR}/debian/${name} committed)
  file(READ ${BINARY_DIR}/package/${name} generated)
  if(NOT committed STREQUAL generated)
    message(SEND_ERROR "debian/${name} is not what LICENSE and CHANGELOG.md give: "
                       "`cmake --build ${BINARY_DIR} --target debian-files` writes it")
  endif()
endforeach()
file(STRINGS ${SOURCE_DIR}/CHANGELOG.md headings REGEX "^## ")
list(GET headings 0 newest)
if(NOT newest STREQUAL "## ${VERSION} (${DATE})")
  message(SEND_ERROR "CHANGELOG.md's newest entry is '${newest}', "
                     "not version ${VERSION} of ${DATE} (CMakeLists.txt)")
endif()
