# Runs the built qxres check on fixture folders and files and checks each exit
# status and the summary line it prints.
# -DTOOL=<program> -DEMULATOR=<runner or empty> -DFIXTURES=<tests/fixtures/check>
# -DPYTHON=<python3>: its JSON reader, which refuses text that is not UTF-8
set(failures 0)
function(expect status summary)
  execute_process(COMMAND ${EMULATOR} ${TOOL} check ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r" "" out "${out}")
  if(NOT rc STREQUAL "${status}")
    message(SEND_ERROR "qxres check ${ARGN}: exit status ${rc}, expected ${status}\n${out}${err}")
  elseif(NOT out MATCHES "${summary}")
    message(SEND_ERROR "qxres check ${ARGN}: output lacks '${summary}'\n${out}${err}")
  endif()
endfunction()

expect(0 "9 files, 0 errors, 0 warnings, [0-9]+ notes, shown with --notes: clean\n$" ${FIXTURES}/clean)
expect(0 "9 files, 0 errors, 0 warnings, [0-9]+ notes, shown with --notes: clean\n$" --strict ${FIXTURES}/clean)
expect(0 "\nnote  .*9 files, 0 errors, 0 warnings, [0-9]+ notes: clean\n$" --notes ${FIXTURES}/clean)
expect(0 "1 file, 0 errors, 2 warnings, 2 notes, shown with --notes\n$" ${FIXTURES}/broken/quoted_value.ini)
expect(1 "1 file, 0 errors, 2 warnings, 2 notes, shown with --notes\n$" --strict ${FIXTURES}/broken/quoted_value.ini)
expect(2 "1 file, 3 errors, 0 warnings, 1 note, shown with --notes\n$" ${FIXTURES}/broken/blank_in_key.ini)
expect(0 "1 file, 0 errors, 2 warnings\n$" --notes ${FIXTURES}/broken/escape_difference.ini)
expect(2 "\"exit_status\": 2" --json ${FIXTURES}/broken/blank_in_key.ini)
expect(2 "6 errors" ${FIXTURES}/coverage)
expect(3 "^$" --no-such-option ${FIXTURES}/clean)

# The JSON report of a file with bytes that are no UTF-8, read by Python's
# JSON reader from the program's own output.
execute_process(COMMAND ${EMULATOR} ${TOOL} check --json ${FIXTURES}/broken/non_utf8_section.ini
  COMMAND ${PYTHON} -c "import json, sys; m = [p['message'] for p in json.load(sys.stdin.buffer)['problems'] if p['kind'] == 'outside-section'][0]; sys.exit('[Fen\\ufffdtre]' not in m)"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(SEND_ERROR "qxres check --json: Python's JSON reader refuses the report (${rc})\n${out}${err}")
endif()
