# Installs the build into ${WORK}/prefix, checks the install tree (the manual
# pages too), then builds and runs two hosts against it: a CMake project
# (find_package) and a C11 program compiled with the flags pkg-config gives.
set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/../test_helpers.cmake)

run("cmake --install" COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(expected ${INCLUDEDIR}/qxres.h ${LIBDIR}/cmake/qxres/qxresConfig.cmake
  ${LIBDIR}/cmake/qxres/qxresConfigVersion.cmake ${LIBDIR}/cmake/qxres/qxresTargets.cmake
  ${LIBDIR}/pkgconfig/qxres.pc)
if(WINDOWS)
  list(APPEND expected ${BINDIR}/qxres.dll ${LIBDIR}/libqxres.dll.a ${LIBDIR}/qxres.def)
else()
  list(APPEND expected ${LIBDIR}/libqxres.so ${LIBDIR}/libqxres.so.1)
endif()
if(TOOL)
  list(APPEND expected ${BINDIR}/${TOOL})
endif()
# The manual pages, as committed (the Windows build's go into its ZIP as text).
set(pages "")
if(NOT WINDOWS)
  list(APPEND pages man3/qxres.3)
  if(TOOL)
    list(APPEND pages man1/qxres.1)
  endif()
endif()
foreach(page IN LISTS pages)
  list(APPEND expected ${MANDIR}/${page})
endforeach()
if(MSVC_IMPORT_LIBRARY)
  list(APPEND expected ${LIBDIR}/qxres.lib)
endif()
foreach(f IN LISTS expected)
  if(NOT EXISTS ${prefix}/${f})
    message(SEND_ERROR "the install tree lacks ${f}")
  endif()
endforeach()
file(READ ${prefix}/${INCLUDEDIR}/qxres.h installed)
file(READ ${SOURCE}/../../api/qxres.h source)
if(NOT installed STREQUAL source)
  message(SEND_ERROR "the installed qxres.h differs from api/qxres.h")
endif()
foreach(page IN LISTS pages)
  get_filename_component(name ${page} NAME)
  if(EXISTS ${prefix}/${MANDIR}/${page})
    file(READ ${prefix}/${MANDIR}/${page} installed)
    file(READ ${SOURCE}/../../man/${name} source)
    if(NOT installed STREQUAL source)
      message(SEND_ERROR "the installed ${page} differs from man/${name}")
    endif()
  endif()
endforeach()

include(${SOURCE}/host_output.cmake)  # QXRES_HOST_OUTPUT, what every host prints

# check_host(WHAT EXE [FOUND_BY_ITSELF]): runs the host on the fixture; on
# POSIX through LD_LIBRARY_PATH, or with FOUND_BY_ITSELF without it (the
# program's own run-time path must find the library).
function(check_host what exe)
  set(dll_dir ${prefix}/${BINDIR})
  if(WINDOWS)
    get_filename_component(exe_dir ${exe} DIRECTORY)
    file(COPY ${dll_dir}/qxres.dll DESTINATION ${exe_dir})
    run("${what}" COMMAND ${EMULATOR} ${exe} ${FIXTURE} OUTPUT got)
  elseif(ARGV2 STREQUAL "FOUND_BY_ITSELF")
    run("${what}" COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH
      ${exe} ${FIXTURE} OUTPUT got)
  else()
    run("${what}" COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${LIBDIR}
      ${exe} ${FIXTURE} OUTPUT got)
  endif()
  if(NOT got STREQUAL QXRES_HOST_OUTPUT)
    message(SEND_ERROR "${what} printed:\n${got}\nexpected:\n${QXRES_HOST_OUTPUT}")
  endif()
endfunction()

# 1. A CMake project: find_package(qxres CONFIG REQUIRED), qxres::qxres.
set(configure ${CMAKE_COMMAND} -S ${SOURCE}/project -B ${WORK}/cmake-host -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON)
if(WINDOWS)
  # The toolchain searches packages only below its own root: name the one.
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
    -Dqxres_DIR=${prefix}/${LIBDIR}/cmake/qxres)
else()
  list(APPEND configure -DCMAKE_PREFIX_PATH=${prefix})
endif()
run("configuring the CMake host" COMMAND ${configure})
run("building the CMake host" COMMAND ${CMAKE_COMMAND} --build ${WORK}/cmake-host)
if(WINDOWS)
  check_host("the CMake host" ${WORK}/cmake-host/consumer.exe)
else()
  # CMake writes the imported library's folder into what it builds.
  check_host("the CMake host" ${WORK}/cmake-host/consumer FOUND_BY_ITSELF)
endif()

# 2. A C11 program with pkg-config's flags: the header is strict C.
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config is needed for this test (Debian package pkgconf)")
endif()
run("pkg-config" COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/${LIBDIR}/pkgconfig
  PKG_CONFIG_PATH= ${PKG_CONFIG} --cflags --libs qxres OUTPUT flags)
string(STRIP "${flags}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
if(WINDOWS)
  set(c_host ${WORK}/c-host/c_consumer.exe)
  set(extra -static-libgcc)
else()
  set(c_host ${WORK}/c-host/c_consumer)
  set(extra "")
endif()
file(MAKE_DIRECTORY ${WORK}/c-host)
run("compiling the C host" COMMAND ${CC} -std=c11 -Wall -Wextra -Werror -pedantic
  ${SOURCE}/c_consumer.c ${flags} ${extra} -o ${c_host})
check_host("the C host" ${c_host})
if(NOT WINDOWS)
  # The same program with the library's folder written into it, as the
  # README says: found without LD_LIBRARY_PATH.
  run("pkg-config's libdir" COMMAND ${CMAKE_COMMAND} -E env
    PKG_CONFIG_LIBDIR=${prefix}/${LIBDIR}/pkgconfig PKG_CONFIG_PATH=
    ${PKG_CONFIG} --variable=libdir qxres OUTPUT libdir)
  string(STRIP "${libdir}" libdir)
  run("compiling the C host with a run-time path" COMMAND ${CC} -std=c11 -Wall -Wextra -Werror
    -pedantic ${SOURCE}/c_consumer.c ${flags} -Wl,-rpath,${libdir} -o ${c_host}-rpath)
  check_host("the C host with a run-time path" ${c_host}-rpath FOUND_BY_ITSELF)
endif()
