# Run by `cmake --install` twice: first (spt_manifest_step "begin") before
# any file is installed, then ("end") after the last one. A real install into
# a prefix keeps its own manifest there, beside the uninstall script, so an
# uninstall removes what that install put in that prefix and nothing else,
# whatever was installed elsewhere from the same build since (cpack, a
# package test, another prefix). A staged install (DESTDIR set: cpack, a
# Debian package build) writes neither: the package manager owns those files.
#
# Set before it runs: spt_manifest_step, spt_data_dir (the folder of the
# manifest, under the prefix), spt_install_dirs (every folder the install
# puts files in, under the prefix) and spt_uninstall_script.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
get_filename_component(spt_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(spt_manifest "${spt_prefix}/${spt_data_dir}/install-manifest.txt")

if(spt_manifest_step STREQUAL "begin")
  # The folders this install is about to create: those and only those go
  # again with the uninstall (when they are empty then).
  set(spt_new_dirs "")
  foreach(dir IN LISTS spt_install_dirs)
    set(path "${spt_prefix}/${dir}")
    while(NOT path STREQUAL spt_prefix AND NOT EXISTS "${path}")
      list(APPEND spt_new_dirs "${path}")
      get_filename_component(path "${path}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES spt_new_dirs)
  return()
endif()

# "end": this install's files, the script and the manifest itself, the new
# folders, and what an earlier install into this prefix recorded (its
# folders, and its files that are still there, such as one a newer version
# no longer installs).
file(INSTALL "${spt_uninstall_script}" DESTINATION "${spt_prefix}/${spt_data_dir}")
get_filename_component(spt_script_name "${spt_uninstall_script}" NAME)
set(spt_files ${CMAKE_INSTALL_MANIFEST_FILES} "${spt_prefix}/${spt_data_dir}/${spt_script_name}"
              "${spt_manifest}")
set(spt_dirs ${spt_new_dirs})
if(EXISTS "${spt_manifest}")
  file(STRINGS "${spt_manifest}" spt_earlier)
  foreach(entry IN LISTS spt_earlier)
    if(entry MATCHES "^dir (.*)$")
      list(APPEND spt_dirs "${CMAKE_MATCH_1}")
    elseif(entry MATCHES "^file (.*)$" AND EXISTS "${CMAKE_MATCH_1}")
      list(APPEND spt_files "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()
list(REMOVE_DUPLICATES spt_files)
list(REMOVE_DUPLICATES spt_dirs)
set(spt_text "# What cmake --install put in ${spt_prefix}, removed by\n")
string(APPEND spt_text "# cmake -P ${spt_prefix}/${spt_data_dir}/${spt_script_name}\n")
foreach(file IN LISTS spt_files)
  string(APPEND spt_text "file ${file}\n")
endforeach()
foreach(dir IN LISTS spt_dirs)
  string(APPEND spt_text "dir ${dir}\n")
endforeach()
file(WRITE "${spt_manifest}" "${spt_text}")
message(STATUS "Manifest: ${spt_manifest} (uninstall: cmake -P "
               "${spt_prefix}/${spt_data_dir}/${spt_script_name})")
