# Runs a host program and checks that it ends with status 0 and prints exactly
# the expected lines.
# -DPROGRAM=<program> -DEMULATOR=<runner or empty> -DARGS=<arguments>
# -DEXPECTED=<line;line;...>
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGS}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r" "" out "${out}")
string(REPLACE ";" "\n" expected "${EXPECTED}")
set(expected "${expected}\n")
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM}: exit status ${rc}, expected 0\n${out}${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM}: printed\n${out}expected\n${expected}${err}")
endif()
