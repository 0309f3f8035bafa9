# Install rules and the Debian package (cpack -G DEB).
#
# `cmake --install <build>` puts both programs in bin/, their manual pages
# in share/man/man1/ (gzipped when gzip is there, as Debian expects), the
# documents the pages point to, a user's README, the licence, the changelog
# and the sample characters in share/doc/<package>/, and its own manifest
# and uninstall script in share/<package>/; `cpack -G DEB` in the build
# directory makes <package>_<ver>_<arch>.deb.

include(GNUInstallDirs)

set(SPT_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${SPT_PACKAGE_NAME})
# The package's data: the install manifest and the uninstall script of an
# install into a prefix (not in a package), and the JSON Schema of
# sheetfix --print's document once it is built (install it here).
set(SPT_DATA_DIR ${CMAKE_INSTALL_DATADIR}/${SPT_PACKAGE_NAME})

# Every folder the rules below put files in: an install notes which of them
# it creates, so its uninstall removes those again and no other.
set(spt_install_dirs ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${SPT_DOC_DIR}
                     ${SPT_DOC_DIR}/examples ${SPT_DATA_DIR})
set(spt_manifest_settings "set(spt_data_dir \"${SPT_DATA_DIR}\")
set(spt_install_dirs \"${spt_install_dirs}\")
set(spt_uninstall_script \"${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake\")")
install(CODE "${spt_manifest_settings}\nset(spt_manifest_step begin)")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_manifest.cmake)
# The manifest is written after the last file is in place, whichever
# directory's rules come last.
cmake_language(DEFER CALL install CODE "set(spt_manifest_step end)")
cmake_language(DEFER CALL install SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_manifest.cmake)

install(TARGETS sheetfix pathtime RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages take the version and date from the top-level
# CMakeLists.txt; the generated pages are build/man/<name>.1.
set(SPT_MAN_PAGES "")
foreach(name sheetfix pathtime)
  configure_file(${CMAKE_SOURCE_DIR}/man/${name}.1.in ${CMAKE_BINARY_DIR}/man/${name}.1 @ONLY)
  list(APPEND SPT_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${name}.1)
endforeach()
find_program(SPT_GZIP gzip)
if(SPT_GZIP)
  set(compressed "")
  foreach(page ${SPT_MAN_PAGES})
    get_filename_component(name ${page} NAME)
    set(output ${page}.gz)
    # -n keeps the name and time stamp out, so the same page gives the same bytes.
    add_custom_command(OUTPUT ${output}
      COMMAND ${SPT_GZIP} -9 -n -c ${page} > ${output}
      DEPENDS ${page}
      COMMENT "Compressing manual page ${name}"
      VERBATIM)
    list(APPEND compressed ${output})
  endforeach()
  add_custom_target(manpages ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${SPT_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# The user's README (the one in the tree is the developers'), and the
# documents the manual pages send users to, under the names the pages give:
# uncompressed in every install and package, so each name holds everywhere.
install(FILES ${CMAKE_SOURCE_DIR}/docs/README.user.md DESTINATION ${SPT_DOC_DIR} RENAME README.md)
install(FILES ${CMAKE_SOURCE_DIR}/docs/character-file.md ${CMAKE_SOURCE_DIR}/docs/pathtime-json.md
        DESTINATION ${SPT_DOC_DIR})
# The JSON Schema of sheetfix --print's document, which --edit names.
install(FILES ${SPT_SCHEMA} DESTINATION ${SPT_DATA_DIR})

set(SPT_MAINTAINER "${SPT_AUTHORS} <maintainers@${SPT_PACKAGE_NAME}.invalid>")

# The licence as Debian's machine-readable copyright file: LICENSE's
# permission text as the Expat licence, each line indented by one space and
# blank lines written " .".
file(READ ${CMAKE_SOURCE_DIR}/LICENSE spt_license)
if(NOT spt_license MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]*)\n\n")
  message(FATAL_ERROR "LICENSE does not begin with 'MIT License' and its copyright line")
endif()
set(spt_holder "${CMAKE_MATCH_1}")
if(NOT spt_holder STREQUAL "${SPT_COPYRIGHT_YEAR} ${SPT_AUTHORS}")
  message(FATAL_ERROR "LICENSE's copyright line names '${spt_holder}', not "
                      "'${SPT_COPYRIGHT_YEAR} ${SPT_AUTHORS}' (CMakeLists.txt)")
endif()
string(LENGTH "${CMAKE_MATCH_0}" spt_head)
string(SUBSTRING "${spt_license}" ${spt_head} -1 spt_license_text)
string(REGEX REPLACE "\n+$" "" spt_license_text "${spt_license_text}")
string(REPLACE "\n\n" "\n.\n" spt_license_text "${spt_license_text}")
string(REPLACE "\n" "\n " spt_license_text "${spt_license_text}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${SPT_PACKAGE_NAME}
Upstream-Contact: ${SPT_MAINTAINER}

Files: *
Copyright: ${spt_holder}
License: Expat

License: Expat
 ${spt_license_text}
")
# debhelper installs the Debian source package's own copyright and changelog.
option(SPT_INSTALL_DEBIAN_DOCS "Install the licence and changelog in Debian's form" ON)
if(SPT_INSTALL_DEBIAN_DOCS)
  install(FILES ${CMAKE_BINARY_DIR}/package/copyright DESTINATION ${SPT_DOC_DIR})
endif()

# CHANGELOG.md in Debian's form, as a native package carries it.
include(${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake)
spt_debian_changelog(${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_BINARY_DIR}/package/changelog
                     ${SPT_PACKAGE_NAME} "${SPT_MAINTAINER}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md
                                                                ${CMAKE_SOURCE_DIR}/LICENSE)
if(SPT_INSTALL_DEBIAN_DOCS AND SPT_GZIP)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
    COMMAND ${SPT_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/package/changelog
            > ${CMAKE_BINARY_DIR}/package/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/package/changelog
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
  add_custom_target(debian-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION ${SPT_DOC_DIR})
elseif(SPT_INSTALL_DEBIAN_DOCS)
  install(FILES ${CMAKE_BINARY_DIR}/package/changelog DESTINATION ${SPT_DOC_DIR})
endif()
# The source package (debian/) needs its copyright and changelog before
# anything is built, so they are committed: the two files above, which a test
# checks and the target debian-files writes.
add_custom_target(debian-files
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/package/copyright
          ${CMAKE_BINARY_DIR}/package/changelog ${CMAKE_SOURCE_DIR}/debian/
  COMMENT "Writing debian/copyright and debian/changelog from LICENSE and CHANGELOG.md"
  VERBATIM)
if(SPT_BUILD_TESTS)
  add_test(NAME package.debian_files_match_LICENSE_and_CHANGELOG
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBINARY_DIR=${CMAKE_BINARY_DIR}
                   -DVERSION=${PROJECT_VERSION} -DDATE=${SPT_RELEASE_DATE}
                   -P ${CMAKE_SOURCE_DIR}/tests/package/check_debian_files.cmake)
endif()

# The sample characters, so an installed sheetfix has something to open.
install(FILES ${CMAKE_SOURCE_DIR}/examples/BIGLISTS.vok ${CMAKE_SOURCE_DIR}/examples/HERO.vok
              ${CMAKE_SOURCE_DIR}/examples/VETERAN.vok ${CMAKE_SOURCE_DIR}/examples/characters.txt
        DESTINATION ${SPT_DOC_DIR}/examples)

# What `cmake --install` puts in place and nothing more: the programs and
# the files generated for the install (the build preset "programs" builds
# this, for the README's run command; a file the install gains from a
# generator joins here).
add_custom_target(programs)
add_dependencies(programs sheetfix pathtime)
foreach(generated manpages debian-changelog)
  if(TARGET ${generated})
    add_dependencies(programs ${generated})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SPT_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${SPT_AUTHORS}")
set(CPACK_PACKAGE_CONTACT "${SPT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "character file editor and dungeon path-search timer for the text console")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Two 80x25 colour text-mode console programs on one shared console layer.\n"
    "sheetfix edits the name, time and statistics of the binary .vok character\n"
    "files of a role-playing game and writes them back byte-exactly in the same\n"
    "layout. pathtime builds a random dungeon, times 30 flood-fill path\n"
    "searches that draw their step counts on the screen, and prints the\n"
    "average time of one search. Both also run in a pipe, writing the screen\n"
    "as plain text.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies (libc6, libstdc++6, libgcc-s1) come from the binaries
# themselves; that needs dpkg-shlibdeps from dpkg-dev.
find_program(SPT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(SPT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "dpkg-shlibdeps not found: a .deb built here lists no dependencies")
endif()
include(CPack)

# The package test: build the .deb, unpack it into a temporary root and run
# both programs from there. Only where the Debian tools are at hand.
# Not in the sanitizer build: its binaries are not what a package ships.
# lintian's fortify check is expected to pass for GCC builds only: clang 14
# with Debian 12's libc leaves most fortified calls (read, poll, snprintf)
# unchecked, and Debian builds the package with GCC.
if(SPT_BUILD_TESTS AND NOT SPT_SANITIZE)
  find_program(SPT_DPKG_DEB dpkg-deb)
  if(SPT_DPKG_DEB AND SPT_DPKG_SHLIBDEPS AND CMAKE_CPACK_COMMAND)
    set(spt_fortify_expected 0)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set(spt_fortify_expected "${SPT_FORTIFIED}")
    endif()
    add_test(NAME package.deb_unpacks_and_runs
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/check_package.sh
                     ${CMAKE_BINARY_DIR} ${CMAKE_CPACK_COMMAND} ${PROJECT_VERSION}
                     $<IF:${spt_fortify_expected},fortified,unfortified>)
    set_tests_properties(package.deb_unpacks_and_runs PROPERTIES LABELS package TIMEOUT 300)
    # Installs into prefixes, cpack and a staged install, then the uninstall
    # of each prefix: it takes back exactly what went into that prefix.
    add_test(NAME package.uninstall_removes_only_what_its_install_put_there
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/check_uninstall.sh
                     ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND})
    # Both run cpack on this build; one at a time.
    set_tests_properties(package.uninstall_removes_only_what_its_install_put_there PROPERTIES
                         LABELS package TIMEOUT 300 RESOURCE_LOCK cpack)
    set_tests_properties(package.deb_unpacks_and_runs PROPERTIES RESOURCE_LOCK cpack)
  endif()
endif()
