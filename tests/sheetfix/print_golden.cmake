# Runs `sheetfix --print NAME` and compares what it writes with a golden
# file, byte for byte; with -DUPDATE=ON writes the golden file instead.
#
#   cmake -DPROGRAM=sheetfix -DNAME=examples/VETERAN -DGOLDEN=file.json
#         -DOUTPUT=scratch.json [-DUPDATE=ON] -P print_golden.cmake
#
# The golden file pins the layout that scripts and diffs rely on: one key a
# line, one table row a line, pairs four to a line. After a deliberate change
# of the layout, `cmake --build build --target print-golden` writes it anew;
# review the difference before committing it.
foreach(variable PROGRAM NAME GOLDEN OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "print_golden.cmake: -D${variable}=... is missing")
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --print ${NAME}
                OUTPUT_FILE ${OUTPUT}
                ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "sheetfix --print ${NAME} ended with ${status}: ${errors}")
endif()

if(UPDATE)
  file(COPY_FILE ${OUTPUT} ${GOLDEN})
  message(STATUS "Wrote ${GOLDEN}")
  return()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${GOLDEN} ${OUTPUT}
                RESULT_VARIABLE differs)
if(differs)
  find_program(DIFF diff)
  if(DIFF)
    execute_process(COMMAND ${DIFF} -u ${GOLDEN} ${OUTPUT})
  endif()
  message(FATAL_ERROR "sheetfix --print ${NAME} differs from ${GOLDEN}. After a deliberate "
                      "change of the layout: cmake --build <build> --target print-golden")
endif()
