# Builds tests/packaging/msvc_host.c as a host of Microsoft's toolchain would
# be built: clang for the MSVC ABI, lld-link with /NODEFAULTLIB against
# ${LIB_DIR}/qxres.lib and a kernel32.lib made by llvm-dlltool, then runs it
# under Wine beside ${DLL} on ${FIXTURE}.
# Arguments: CLANG LLD_LINK DLLTOOL LIB_DIR INCLUDE_DIR DLL FIXTURE WORK EMULATOR.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${ARGN}\n${out}${err}")
  endif()
endfunction()

if(NOT EXISTS ${LIB_DIR}/qxres.lib)
  message(FATAL_ERROR "no qxres.lib in ${LIB_DIR}")
endif()

file(WRITE ${WORK}/kernel32.def "LIBRARY kernel32.dll\nEXPORTS\n    ExitProcess\n")
run("llvm-dlltool (kernel32.lib)" ${DLLTOOL} -m i386:x86-64 -d ${WORK}/kernel32.def
  -l ${WORK}/kernel32.lib)

file(WRITE ${WORK}/msvc_host_folder.h "#define QXRES_HOST_FOLDER L\"${FIXTURE}\"\n")
get_filename_component(source_dir ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
run("compiling the host" ${CLANG} --target=x86_64-pc-windows-msvc -ffreestanding
  -fno-stack-protector -fno-builtin -O2 -Wall -Wextra -Werror -I${INCLUDE_DIR} -I${WORK}
  -c ${source_dir}/msvc_host.c -o ${WORK}/msvc_host.obj)
run("lld-link" ${LLD_LINK} /NOLOGO /NODEFAULTLIB /ENTRY:host_entry /SUBSYSTEM:CONSOLE
  /OUT:${WORK}/msvc_host.exe ${WORK}/msvc_host.obj ${LIB_DIR}/qxres.lib ${WORK}/kernel32.lib)
file(COPY ${DLL} DESTINATION ${WORK})

execute_process(COMMAND ${EMULATOR} ${WORK}/msvc_host.exe RESULT_VARIABLE rc
  OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the lld-link host failed check ${rc} (see msvc_host.c)\n${out}${err}")
endif()
message(STATUS "the lld-link host passed every check")
