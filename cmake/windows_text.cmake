# cmake -DINPUT=<file> -DOUTPUT=<file> [-DGROFF=<groff>] -P windows_text.cmake
#
# Writes INPUT as a Windows text file: CRLF line ends, a line end after the
# last line. With GROFF, INPUT is a manual page, rendered as plain UTF-8
# text (no bold or underline by overstriking) first.
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou ${INPUT}
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR errors)
    message(FATAL_ERROR "groff could not render ${INPUT}: ${errors}")
  endif()
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REGEX REPLACE "\n+$" "" text "${text}")
string(APPEND text "\n")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
