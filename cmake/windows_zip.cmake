# cmake -DBUILD_DIR=<build> -DNAME=<folder> -DOUTPUT=<zip> -DEPOCH=<seconds> -DZIP=<zip>
#       -P windows_zip.cmake
#
# Installs the build into <folder> (programs stripped) and packs it into
# <zip> so that every build gives the same bytes: entries in name order,
# each dated SOURCE_DATE_EPOCH if set, else EPOCH; no owner, no extended
# times (zip -X), no folder entries.
if(NOT ZIP)
  message(FATAL_ERROR "zip (Debian package zip) is needed to make the Windows ZIP")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(EPOCH $ENV{SOURCE_DATE_EPOCH})
endif()
# strip writes the time into a program's header, or this.
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
set(stage ${BUILD_DIR}/zip-stage)
file(REMOVE_RECURSE ${stage})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${stage}/${NAME} --strip
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installing into ${stage} failed")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${stage} ${stage}/*)
list(SORT files)
execute_process(COMMAND touch -h -d @${EPOCH} ${files} WORKING_DIRECTORY ${stage}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not date the files in ${stage}")
endif()
list(JOIN files "\n" names)
file(WRITE ${stage}.list "${names}\n")
file(REMOVE ${OUTPUT})
# A ZIP entry's time is local time: in UTC it reads the same for everyone.
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -X -D -9 -q ${OUTPUT} -@
                INPUT_FILE ${stage}.list WORKING_DIRECTORY ${stage} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zip could not make ${OUTPUT}")
endif()
file(REMOVE_RECURSE ${stage} ${stage}.list)
