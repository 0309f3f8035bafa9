# The JSON parser behind `sheetfix --apply` and `pathtime --compare`:
# Debian's nlohmann-json3-dev, header-only. Optional: without it the two
# build without those options, which then say so, and their tests skip. Found, it defines the
# interface target spt_json, which brings SPT_HAVE_JSON=1.
option(SPT_JSON "Build sheetfix --apply when the JSON headers are there" ON)
set(SPT_HAVE_JSON OFF)
if(SPT_JSON AND CMAKE_CROSSCOMPILING)
  # The cross-compiler must not see the build machine's /usr/include: only
  # the library's own folder is offered, through a folder of the build that
  # holds a link to it.
  set(SPT_JSON_HEADERS /usr/include/nlohmann CACHE PATH "Folder of nlohmann/json.hpp for cross-builds")
  if(EXISTS ${SPT_JSON_HEADERS}/json.hpp)
    set(include_dir ${CMAKE_BINARY_DIR}/json-include)
    file(MAKE_DIRECTORY ${include_dir})
    file(CREATE_LINK ${SPT_JSON_HEADERS} ${include_dir}/nlohmann SYMBOLIC)
    add_library(spt_json INTERFACE)
    target_include_directories(spt_json SYSTEM INTERFACE ${include_dir})
    set(SPT_HAVE_JSON ON)
  endif()
elseif(SPT_JSON)
  find_package(nlohmann_json 3 QUIET)
  if(nlohmann_json_FOUND)
    add_library(spt_json INTERFACE)
    target_link_libraries(spt_json INTERFACE nlohmann_json::nlohmann_json)
    set(SPT_HAVE_JSON ON)
  endif()
endif()
if(SPT_HAVE_JSON)
  target_compile_definitions(spt_json INTERFACE SPT_HAVE_JSON=1)
  message(STATUS "JSON headers found: sheetfix --apply and pathtime --compare are built")
else()
  message(STATUS "No JSON headers (nlohmann-json3-dev): sheetfix is built without --apply, "
                 "pathtime without --compare")
endif()
