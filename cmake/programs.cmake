# spt_add_program(<name> SOURCES <file>... [MAIN <file>])
#
# Defines the program <name> in the calling directory: everything but main()
# becomes the static library <name>_core, so tests, benchmarks and fuzz
# targets link the same code the program runs, and the executable <name> is
# MAIN (main.cpp unless given) linked with it. Both link the console layer.
function(spt_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MAIN" "SOURCES")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "spt_add_program(${name} SOURCES <file>... [MAIN <file>])")
  endif()
  if(NOT arg_MAIN)
    set(arg_MAIN main.cpp)
  endif()
  add_library(${name}_core STATIC ${arg_SOURCES})
  target_link_libraries(${name}_core PUBLIC console PRIVATE spt_warnings)
  add_executable(${name} ${arg_MAIN})
  target_link_libraries(${name} PRIVATE ${name}_core spt_warnings)
endfunction()

# spt_platform_sources(<target> POSIX <file>... WINDOWS <file>...)
#
# Adds to <target> the sources of the platform the build is for, so a
# difference between the platforms lives in files of its own, declared
# once in a shared header, and shared code never asks which it is on.
function(spt_platform_sources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "POSIX;WINDOWS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "spt_platform_sources(<target> POSIX <file>... WINDOWS <file>...)")
  endif()
  if(WIN32)
    target_sources(${target} PRIVATE ${arg_WINDOWS})
  else()
    target_sources(${target} PRIVATE ${arg_POSIX})
  endif()
endfunction()
