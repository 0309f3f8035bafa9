# spt_changelog_epoch gives the time SOURCE_DATE_EPOCH takes from a Debian
# changelog: leap days, the ends of years and zones east and west of UTC.
#
# cmake -DSOURCE_DIR=<tree> -DWORK=<folder> -P changelog_epoch_test.cmake
include(${SOURCE_DIR}/cmake/debian_changelog.cmake)
# Each case: the trailer's date, then what `date -d <date> +%s` gives.
set(cases
    "Wed, 30 Dec 2026 00:00:00 +0000=1798588800"
    "Thu, 01 Jan 1970 00:00:00 +0000=0"
    "Tue, 29 Feb 2000 13:14:15 +0200=951822855"
    "Mon, 01 Mar 2100 23:59:59 -0130=4107634199"
    "Fri, 31 Dec 1999 23:59:59 +0000=946684799"
    "Sat, 09 Aug 2008 08:09:08 +0900=1218236948")
foreach(case IN LISTS cases)
  string(REPLACE "=" ";" case "${case}")
  list(GET case 0 date)
  list(GET case 1 want)
  file(WRITE ${WORK}/epoch-test-changelog
       "p (1.0) unstable; urgency=medium\n\n  * one\n\n -- A <a@example.org>  ${date}\n\n"
       "p (0.9) unstable; urgency=medium\n\n  * two\n\n -- A <a@example.org>  Mon, 01 Jan 2001 00:00:00 +0000\n")
  spt_changelog_epoch(got ${WORK}/epoch-test-changelog)
  if(NOT got EQUAL want)
    message(SEND_ERROR "${date}: ${got}, want ${want}")
  endif()
endforeach()
