# The Windows package (cpack -G ZIP in build-windows): both programs, the
# README, the licence and the sample characters, in one folder
# sheetfix-pathtime-<version>-win64. The programs are linked statically, so
# they need nothing beside them.

install(TARGETS sheetfix pathtime RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)
file(GLOB SPT_SAMPLES ${CMAKE_SOURCE_DIR}/examples/*.vok)
install(FILES ${SPT_SAMPLES} ${CMAKE_SOURCE_DIR}/examples/characters.txt DESTINATION examples)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME sheetfix-pathtime)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_VENDOR "sheetfix-pathtime developers")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

# The package test: build the ZIP, unpack it and run both programs from it.
if(SPT_BUILD_TESTS AND CMAKE_CPACK_COMMAND)
  add_test(NAME windows.zip_unpacks_and_runs
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/check_zip.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_CPACK_COMMAND} ${PROJECT_VERSION})
  set_tests_properties(windows.zip_unpacks_and_runs PROPERTIES LABELS package TIMEOUT 300)
endif()
