# Renders a manual page as plain text for the Windows release, which has no
# man: as man-db shows it on an 80-column UTF-8 terminal, without bold or
# underlining. The release's test renders the page the same way and compares.
# Arguments: MAN (man-db's man), PAGE (the roff source), OUT (the text file).
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C.UTF-8)
set(ENV{MANWIDTH} 80)
set(ENV{MANROFFSEQ} "")
set(ENV{MANOPT} "")
unset(ENV{MAN_KEEP_FORMATTING})
execute_process(COMMAND ${MAN} -E UTF-8 -l ${PAGE}
  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT text)
  message(FATAL_ERROR "man -l ${PAGE} failed (${rc}):\n${err}")
endif()
file(WRITE ${OUT} "${text}")
