# The Windows release archive: its file list, the shipped sources and
# documents as they are in the tree, the manual pages as text, and hosts built
# against the unpacked archive alone and run under Wine: the CMake and C
# consumers (mingw-w64: find_package, and pkg-config's flags), the archive's
# own demo project (examples/, with mingw-w64), a host linked by lld-link
# against lib/qxres.lib and the same host as a CMake project for the MSVC ABI,
# and the command-line tool.
# Arguments: FACTS (package_facts.cmake of the Windows release build), PACKAGES,
# SOURCE, WORK, GENERATOR, CC (the cross C compiler), PKG_CONFIG, EMULATOR, MAN (man-db's
# man, which renders the manual pages again to compare), and for the
# lld-link hosts CLANG, LLD_LINK, DLLTOOL (any empty: those hosts are skipped).
include(${CMAKE_CURRENT_LIST_DIR}/../../test_helpers.cmake)
include(${FACTS})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(name qxres-${QXRES_VERSION}-win64)
set(zip ${PACKAGES}/${name}.zip)
if(NOT EXISTS ${zip})
  message(FATAL_ERROR "no ${zip}")
endif()
run("unpacking ${name}.zip" COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} DIR ${WORK})
set(top ${WORK}/${name})

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${WORK} ${WORK}/*)
set(cmake_dir lib/cmake/qxres)
# What is shipped as it stands in the tree, each at its own path unless named.
set(as_in_tree README.md LICENSE tools/README.md examples/CMakeLists.txt examples/demo.c)
foreach(language Kor Jpn Eng Chn Deu Rus Fra Cze Cht)
  list(APPEND as_in_tree examples/resources/QXRes${language}.ini)
endforeach()
set(pages man/qxres.1.txt man/qxres.3.txt)
set(expected ${as_in_tree} ${pages} bin/qxres.dll bin/${QXRES_TOOL} include/qxres.h lib/qxres.lib
  lib/libqxres.dll.a lib/qxres.def lib/pkgconfig/qxres.pc ${cmake_dir}/qxresConfig.cmake
  ${cmake_dir}/qxresConfigVersion.cmake ${cmake_dir}/qxresTargets.cmake
  ${cmake_dir}/qxresTargets-release.cmake)
list(TRANSFORM expected PREPEND ${name}/)
expect_same_list("${name}.zip" "${files}" "${expected}")
set(shipped_sources ${as_in_tree})
list(TRANSFORM shipped_sources REPLACE "^(.+)$" "\\1:\\1")
foreach(pair ${shipped_sources} include/qxres.h:api/qxres.h lib/qxres.def:api/qxres.def)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 shipped)
  list(GET pair 1 source)
  file(SHA256 ${top}/${shipped} a)
  file(SHA256 ${SOURCE}/${source} b)
  if(NOT a STREQUAL b)
    message(SEND_ERROR "${shipped} in the archive differs from ${source}")
  endif()
endforeach()

# The manual pages as text: what man-db shows of the committed pages (rendered
# here again the same way), plain text without overstriking or escape
# sequences, each beginning with its title line.
foreach(text IN LISTS pages)
  get_filename_component(name ${text} NAME_WLE)
  string(REGEX REPLACE ".*\\." "" section ${name})
  run("rendering man/${name}" COMMAND ${CMAKE_COMMAND} -DMAN=${MAN}
    -DPAGE=${SOURCE}/man/${name} -DOUT=${WORK}/${name}.txt
    -P ${SOURCE}/cmake/manpage_text.cmake)
  file(READ ${top}/${text} shipped)
  file(READ ${WORK}/${name}.txt rendered)
  if(NOT shipped STREQUAL rendered)
    message(SEND_ERROR "${text} is not what man-db makes of man/${name}")
  endif()
  if(NOT shipped MATCHES "^QXRES\\(${section}\\) [^\n]+ QXRES\\(${section}\\)\n\nNAME\n")
    message(SEND_ERROR "${text} does not begin with the page's title and NAME")
  endif()
  string(ASCII 8 backspace)
  string(ASCII 27 escape)
  foreach(control backspace escape)
    string(FIND "${shipped}" "${${control}}" at)
    if(NOT at EQUAL -1)
      message(SEND_ERROR "${text} holds a ${control} at ${at}: not plain text")
    endif()
  endforeach()
  if(shipped MATCHES "(^|\n)\\.[A-Z][A-Z]? ")
    message(SEND_ERROR "${text} holds a roff request: it was not rendered")
  endif()
endforeach()

# The CMake consumer, with the archive's CMake package.
run("configuring the CMake host" COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/tests/consumer/project
  -B ${WORK}/cmake-host -G ${GENERATOR} -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/mingw-w64-x86_64.cmake
  -Dqxres_DIR=${top}/lib/cmake/qxres -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON)
run("building the CMake host" COMMAND ${CMAKE_COMMAND} --build ${WORK}/cmake-host)
file(COPY ${top}/bin/qxres.dll DESTINATION ${WORK}/cmake-host)
expect_host_output("the CMake host" ${EMULATOR} ${WORK}/cmake-host/consumer.exe)
# mingw-w64 links the import library it made itself.
file(READ ${WORK}/cmake-host/build.ninja ninja)
string(FIND "${ninja}" "${top}/lib/libqxres.dll.a" at)
if(at EQUAL -1)
  message(SEND_ERROR "the mingw-w64 CMake host does not link ${top}/lib/libqxres.dll.a")
endif()

# The archive's demo project, configured from where it lies: it finds the
# archive's package by itself, and copies the DLL beside its program, which
# runs from the archive's top folder on the sample folder examples/resources.
run("configuring the demo project" COMMAND ${CMAKE_COMMAND} -S ${top}/examples
  -B ${WORK}/demo -G ${GENERATOR} -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/mingw-w64-x86_64.cmake
  -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON)
file(STRINGS ${WORK}/demo/CMakeCache.txt found REGEX "^qxres_DIR:")
if(NOT found STREQUAL "qxres_DIR:PATH=${top}/lib/cmake/qxres")
  message(SEND_ERROR "the demo project took ${found}, not the archive's package")
endif()
run("building the demo project" COMMAND ${CMAKE_COMMAND} --build ${WORK}/demo)
run("the demo" COMMAND ${EMULATOR} ${WORK}/demo/qxres-demo.exe OUTPUT demo DIR ${top})
file(READ ${CMAKE_CURRENT_LIST_DIR}/demo_output.txt demo_expected)
if(NOT demo STREQUAL demo_expected)
  message(SEND_ERROR "the demo printed:\n${demo}\nexpected (demo_output.txt):\n${demo_expected}")
endif()

# The C consumer, with the flags that the archive's pkg-config file gives.
run("pkg-config" COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${top}/lib/pkgconfig
  PKG_CONFIG_PATH= ${PKG_CONFIG} --cflags --libs qxres OUTPUT flags)
string(STRIP "${flags}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
file(MAKE_DIRECTORY ${WORK}/c-host)
run("compiling the C host" COMMAND ${CC} -std=c11 -Wall -Wextra -Werror -pedantic
  ${SOURCE}/tests/consumer/c_consumer.c ${flags} -static-libgcc -o ${WORK}/c-host/c_consumer.exe)
file(COPY ${top}/bin/qxres.dll DESTINATION ${WORK}/c-host)
expect_host_output("the C host" ${EMULATOR} ${WORK}/c-host/c_consumer.exe)

if(CLANG AND LLD_LINK AND DLLTOOL)
  run("the lld-link host against lib/qxres.lib" COMMAND ${CMAKE_COMMAND}
    -DCLANG=${CLANG} -DLLD_LINK=${LLD_LINK} -DDLLTOOL=${DLLTOOL} -DLIB_DIR=${top}/lib
    -DINCLUDE_DIR=${top}/include -DDLL=${top}/bin/qxres.dll
    -DFIXTURE=${SOURCE}/tests/fixtures/check/clean -DWORK=${WORK}/msvc-host
    -DEMULATOR=${EMULATOR} -DPACKAGE=${top}/lib/cmake/qxres -DGENERATOR=${GENERATOR}
    -P ${SOURCE}/tests/packaging/msvc_host_test.cmake)
else()
  message(STATUS "clang, lld-link or llvm-dlltool missing: no lld-link host")
endif()

run("the archive's ${QXRES_TOOL}" COMMAND ${EMULATOR} ${top}/bin/${QXRES_TOOL} check
  ${SOURCE}/tests/fixtures/check/clean)
