# Builds tests/packaging/msvc_host.c as a host of Microsoft's toolchain would
# be built: clang for the MSVC ABI, lld-link with /NODEFAULTLIB against
# ${LIB_DIR}/qxres.lib and a kernel32.lib made by llvm-dlltool, then runs it
# under Wine beside ${DLL} on ${FIXTURE}. Given PACKAGE (an installed
# lib/cmake/qxres) and GENERATOR, it builds the same host once more as a CMake
# project (msvc_project/) through that package, which must name qxres.lib for
# the MSVC ABI (lld-link would take libqxres.dll.a too, so the test reads what
# the package gave), and runs that one as well; a copy of the package without
# qxres.lib must then refuse the project.
# Arguments: CLANG LLD_LINK DLLTOOL LIB_DIR INCLUDE_DIR DLL FIXTURE WORK EMULATOR,
# and PACKAGE GENERATOR (optional).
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

function(run_host what exe)
  execute_process(COMMAND ${EMULATOR} ${exe} RESULT_VARIABLE rc
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed check ${rc} (see msvc_host.c)\n${out}${err}")
  endif()
  message(STATUS "${what} passed every check")
endfunction()
run_host("the lld-link host" ${WORK}/msvc_host.exe)

if(NOT PACKAGE)
  return()
endif()
set(project_args -S ${source_dir}/msvc_project -G ${GENERATOR}
  -DCMAKE_TOOLCHAIN_FILE=${source_dir}/msvc_project/clang-msvc.cmake -DCMAKE_C_COMPILER=${CLANG}
  -DCMAKE_LINKER=${LLD_LINK} -DHOST_INCLUDE=${WORK} -DKERNEL32=${WORK}/kernel32.lib
  -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON)
run("configuring the CMake project for the MSVC ABI" ${CMAKE_COMMAND} ${project_args}
  -B ${WORK}/project -Dqxres_DIR=${PACKAGE})
file(READ ${WORK}/project/import_library.txt implib)
get_filename_component(want ${PACKAGE}/../../qxres.lib ABSOLUTE)
if(NOT implib STREQUAL want)
  message(FATAL_ERROR "for the MSVC ABI the package names ${implib} as qxres::qxres's import \
library, not ${want}")
endif()
run("building the CMake project for the MSVC ABI" ${CMAKE_COMMAND} --build ${WORK}/project)
file(COPY ${DLL} DESTINATION ${WORK}/project)
run_host("the CMake project's host" ${WORK}/project/msvc_host.exe)

# A package without qxres.lib says so rather than handing lld-link the other one.
get_filename_component(prefix ${PACKAGE}/../../.. ABSOLUTE)
file(COPY ${prefix}/bin ${prefix}/include ${prefix}/lib DESTINATION ${WORK}/no-msvc-lib
  PATTERN qxres.lib EXCLUDE)
file(RELATIVE_PATH package_dir ${prefix} ${PACKAGE})
execute_process(COMMAND ${CMAKE_COMMAND} ${project_args} -B ${WORK}/project-no-lib
  -Dqxres_DIR=${WORK}/no-msvc-lib/${package_dir}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "no qxres.lib for the MSVC ABI")
  message(FATAL_ERROR "a package without qxres.lib was taken for the MSVC ABI (${rc}):\n${out}${err}")
endif()
