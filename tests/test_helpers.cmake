# Helpers of the tests that run as CMake scripts: the release files' and the consumers'.
cmake_minimum_required(VERSION 3.25)

# run(what COMMAND ... [OUTPUT var] [DIR dir]): runs the command, fails the test
# with its output if it fails; OUTPUT receives its standard output.
function(run what)
  cmake_parse_arguments(ARG "" "OUTPUT;DIR" "COMMAND" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  execute_process(COMMAND ${ARG_COMMAND} WORKING_DIRECTORY ${ARG_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${ARG_COMMAND}\n${out}${err}")
  endif()
  if(ARG_OUTPUT)
    string(REPLACE "\r" "" out "${out}")
    set(${ARG_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

# expect_same_list(what got expected): reports the entries that one list has
# and the other lacks.
function(expect_same_list what got expected)
  set(extra ${got})
  set(missing ${expected})
  if(expected)
    list(REMOVE_ITEM extra ${expected})
  endif()
  if(got)
    list(REMOVE_ITEM missing ${got})
  endif()
  if(extra OR missing)
    list(JOIN extra "\n  " extra)
    list(JOIN missing "\n  " missing)
    message(SEND_ERROR "${what}:\n unexpected:\n  ${extra}\n missing:\n  ${missing}")
  endif()
endfunction()

# expect_host_output(what command...): the host, given the fixture folder,
# prints what every consumer host prints.
function(expect_host_output what)
  include(${SOURCE}/tests/consumer/host_output.cmake)
  run("${what}" COMMAND ${ARGN} ${SOURCE}/tests/fixtures/check/clean OUTPUT got)
  if(NOT got STREQUAL QXRES_HOST_OUTPUT)
    message(SEND_ERROR "${what} printed:\n${got}\nexpected:\n${QXRES_HOST_OUTPUT}")
  endif()
endfunction()
