# The Windows package (`cmake --build build-windows --target zip`): both
# programs, the documents as Windows text files and the sample characters,
# in one folder <package>-<version>-win64. The programs are linked
# statically, so they need nothing beside them.

install(TARGETS sheetfix pathtime RUNTIME DESTINATION .)

# The documents with CRLF line ends and a name Windows opens: the README,
# the licence, the changelog, the file layout --print follows, the document
# pathtime --json writes, and the manual pages rendered as text (by groff,
# from groff-base).
find_program(SPT_GROFF groff)
if(NOT SPT_GROFF)
  message(WARNING "groff not found (Debian package groff-base): the ZIP lacks the manual pages")
endif()
set(spt_documents "")
set(spt_text_dir ${CMAKE_BINARY_DIR}/windows-text)
foreach(pair README.md:README.txt LICENSE:LICENSE.txt CHANGELOG.md:CHANGELOG.txt
             docs/character-file.md:character-file.txt docs/pathtime-json.md:pathtime-json.txt
             examples/characters.txt:characters.txt
             man:sheetfix.txt man:pathtime.txt)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 name)
  if(source STREQUAL "man")
    if(NOT SPT_GROFF)
      continue()
    endif()
    string(REPLACE ".txt" ".1" page "${name}")
    configure_file(${CMAKE_SOURCE_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
    set(input ${CMAKE_BINARY_DIR}/man/${page})
    set(groff -DGROFF=${SPT_GROFF})
  else()
    set(input ${CMAKE_SOURCE_DIR}/${source})
    set(groff "")
  endif()
  add_custom_command(OUTPUT ${spt_text_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${spt_text_dir}/${name} ${groff}
            -P ${CMAKE_SOURCE_DIR}/cmake/windows_text.cmake
    DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/windows_text.cmake
    COMMENT "Writing ${name} for Windows"
    VERBATIM)
  list(APPEND spt_documents ${spt_text_dir}/${name})
endforeach()
add_custom_target(windows-documents ALL DEPENDS ${spt_documents})
list(REMOVE_ITEM spt_documents ${spt_text_dir}/characters.txt)
install(FILES ${spt_documents} DESTINATION .)
# The JSON Schema of sheetfix --print's document, beside the programs,
# where sheetfix --edit looks for it.
if(TARGET character-schema)
  install(FILES ${SPT_SCHEMA} DESTINATION .)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/examples/BIGLISTS.vok ${CMAKE_SOURCE_DIR}/examples/HERO.vok
              ${CMAKE_SOURCE_DIR}/examples/VETERAN.vok ${spt_text_dir}/characters.txt
        DESTINATION examples)

# The same bytes from every build: the entries in name order, each dated
# SOURCE_DATE_EPOCH, else the newest entry of debian/changelog, with the
# permissions install gives (folders too, not the builder's umask) and no
# owner or other extra field. CPack's ZIP cannot sort its entries, so
# Info-ZIP's zip makes it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake)
spt_changelog_epoch(spt_epoch ${CMAKE_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/debian/changelog)
find_program(SPT_ZIP zip)
set(SPT_ZIP_NAME ${SPT_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
add_custom_target(zip
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DNAME=${SPT_ZIP_NAME}
          -DOUTPUT=${CMAKE_BINARY_DIR}/${SPT_ZIP_NAME}.zip -DEPOCH=${spt_epoch} -DZIP=${SPT_ZIP}
          -P ${CMAKE_SOURCE_DIR}/cmake/windows_zip.cmake
  COMMENT "Making ${SPT_ZIP_NAME}.zip"
  VERBATIM)
add_dependencies(zip sheetfix pathtime windows-documents)
if(TARGET character-schema)
  add_dependencies(zip character-schema)
endif()

# The package test: build the ZIP, unpack it and run both programs from it.
if(SPT_BUILD_TESTS)
  add_test(NAME windows.zip_unpacks_and_runs
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/check_zip.sh ${CMAKE_BINARY_DIR}
                   ${SPT_ZIP_NAME})
  set_tests_properties(windows.zip_unpacks_and_runs PROPERTIES LABELS package TIMEOUT 300)
endif()
if(SPT_BUILD_TESTS)
  add_test(NAME windows.changelog_epoch
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}
                   -P ${CMAKE_SOURCE_DIR}/tests/package/changelog_epoch_test.cmake)
endif()
