# spt_debian_changelog(<CHANGELOG.md> <output> <package> <maintainer>)
#
# Writes the Debian form of the changelog: one entry per "## <version>
# (<YYYY-MM-DD>)" heading, its "- " items as "  * " items (continuation
# lines indented by two spaces), signed by <maintainer> at midnight UTC of
# the heading's date.
function(spt_debian_changelog source output package maintainer)
  # Split by hand: a ";" in the text would otherwise split a line in two.
  file(READ ${source} content)
  string(REPLACE ";" "<semicolon>" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(text "")
  set(open_entry "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
      string(APPEND text "${open_entry}")
      set(version ${CMAKE_MATCH_1})
      _spt_rfc2822_date(date ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
      string(APPEND text "${package} (${version}) unstable; urgency=medium\n\n")
      set(open_entry "\n -- ${maintainer}  ${date}\n\n")
    elseif(line MATCHES "^## ")
      message(FATAL_ERROR "${source}: a heading must read '## <version> (YYYY-MM-DD)': ${line}")
    elseif(open_entry AND line MATCHES "^- (.*)$")
      string(APPEND text "  * ${CMAKE_MATCH_1}\n")
    elseif(open_entry AND line MATCHES "^  (.*)$")
      string(APPEND text "    ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  if(NOT open_entry)
    message(FATAL_ERROR "${source} holds no release heading")
  endif()
  # One blank line between entries, none at the end.
  string(APPEND text "${open_entry}")
  string(REGEX REPLACE "\n\n$" "\n" text "${text}")
  string(REPLACE "<semicolon>" ";" text "${text}")
  # Rewritten only when it changes, so an unchanged changelog is not
  # compressed again.
  set(old "")
  if(EXISTS ${output})
    file(READ ${output} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${output} "${text}")
  endif()
endfunction()

# "Wed, 30 Dec 2026 00:00:00 +0000" for the given year, month and day.
function(_spt_rfc2822_date out year month day)
  # Leading zeros would read as octal in math().
  string(REGEX REPLACE "^0" "" m "${month}")
  string(REGEX REPLACE "^0" "" d "${day}")
  # Zeller's congruence, with January and February as months 13 and 14 of
  # the year before: 0 is Saturday.
  set(y ${year})
  if(m LESS 3)
    math(EXPR m "${m} + 12")
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${d} + (13 * (${m} + 1)) / 5 + ${y} + ${y} / 4 - ${y} / 100 + ${y} / 400) % 7")
  set(days Sat Sun Mon Tue Wed Thu Fri)
  list(GET days ${weekday} day_name)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  string(REGEX REPLACE "^0" "" month_index "${month}")
  math(EXPR month_index "${month_index} - 1")
  list(GET months ${month_index} month_name)
  set(${out} "${day_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# spt_changelog_epoch(<out> <debian/changelog>)
#
# The time of the newest entry of a Debian changelog in seconds since 1970,
# as dpkg-buildpackage sets SOURCE_DATE_EPOCH from it.
function(spt_changelog_epoch out changelog)
  file(STRINGS ${changelog} trailers REGEX "^ -- ")
  list(GET trailers 0 trailer)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT trailer MATCHES
     "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "${changelog}: no date in '${trailer}'")
  endif()
  list(FIND months ${CMAKE_MATCH_2} month)
  math(EXPR month "${month} + 1")
  set(year ${CMAKE_MATCH_3})
  set(sign ${CMAKE_MATCH_7})
  foreach(part 1 4 5 6 8 9)
    set(value${part} ${CMAKE_MATCH_${part}})
  endforeach()
  # Leading zeros would read as octal in math().
  foreach(part 1 4 5 6 8 9)
    string(REGEX REPLACE "^0+([0-9])" "\\1" value${part} "${value${part}}")
  endforeach()
  set(day ${value1})
  math(EXPR clock "${value4} * 3600 + ${value5} * 60 + ${value6}")
  math(EXPR offset "${value8} * 3600 + ${value9} * 60")
  if(sign STREQUAL "-")
    math(EXPR offset "-${offset}")
  endif()
  # Days since 1970-01-01 of the proleptic Gregorian calendar, counted in
  # years that begin on 1 March, so the leap day ends a year.
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR shifted "${month} + 9")
  else()
    math(EXPR shifted "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${shifted} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR epoch "${days} * 86400 + ${clock} - ${offset}")
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()
