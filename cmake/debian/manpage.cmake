# Writes the command-line tool's manual page from its --help text and each
# subcommand's usage (`help SUBCOMMAND`), so the page says what the program
# itself says.
# Arguments: TOOL (the program), NAME (its file name), VERSION, OUT (NAME.1.gz).
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${TOOL} --help RESULT_VARIABLE rc OUTPUT_VARIABLE help)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help failed (${rc})")
endif()
# The overview lists the subcommands as "  NAME  summary".
string(REGEX MATCHALL "\n  [a-z]+ +[^\n]*" rows "${help}")
foreach(r IN LISTS rows)
  string(REGEX REPLACE "^\n  ([a-z]+).*" "\\1" sub "${r}")
  if(sub STREQUAL "help")
    continue()
  endif()
  execute_process(COMMAND ${TOOL} help ${sub} RESULT_VARIABLE rc OUTPUT_VARIABLE usage)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} help ${sub} failed (${rc})")
  endif()
  string(APPEND help "\n${usage}")
endforeach()
# roff: a backslash is \e, and a line starting with . or ' is no request.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
get_filename_component(dir ${OUT} DIRECTORY)
get_filename_component(page ${OUT} NAME_WLE)
file(WRITE ${dir}/${page} ".TH \"${NAME}\" 1 \"\" \"qxres ${VERSION}\" \"User Commands\"
.SH NAME
${NAME} \\- the resource files of the qxres library: checked, translated, and as a host reads them
.SH DESCRIPTION
.nf
${help}.fi
")
execute_process(COMMAND gzip -9nf ${dir}/${page} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${dir}/${page}")
endif()
