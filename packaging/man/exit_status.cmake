# cmake -DPAGE=<page.1> -P exit_status.cmake
#
# A program's --help ends with an "Exit status: ..." paragraph, which
# help2man leaves among the options. This moves it into its own EXIT STATUS
# section, where man-pages(7) puts it: after the options, before the
# environment. A page whose include file has the section keeps it as it is.
file(READ ${PAGE} page)
if(page MATCHES "\n\\.SH \"EXIT STATUS\"\n")
  return()
endif()
if(NOT page MATCHES "\n\\.PP\nExit status: ([^\n]*(\n[^.\n][^\n]*)*)\n")
  return()
endif()
set(paragraph "${CMAKE_MATCH_0}")
set(text "${CMAKE_MATCH_1}")
string(REPLACE "${paragraph}" "\n" page "${page}")
foreach(next ENVIRONMENT FILES EXAMPLES "\"SEE ALSO\"")
  string(FIND "${page}" "\n.SH ${next}\n" at)
  if(at GREATER -1)
    break()
  endif()
endforeach()
if(at EQUAL -1)
  string(LENGTH "${page}" at)
  math(EXPR at "${at} - 1")
endif()
math(EXPR at "${at} + 1")
string(SUBSTRING "${page}" 0 ${at} before)
string(SUBSTRING "${page}" ${at} -1 after)
file(WRITE ${PAGE} "${before}.SH \"EXIT STATUS\"\n${text}\n${after}")
