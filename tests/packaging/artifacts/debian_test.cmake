# The Debian packages: names, versions, dependencies, file lists and control
# files as dpkg-deb shows them, the manual pages, Debian's build flags and
# what they make of the programs, lintian's pedantic report held to the
# README's list, and the three packages extracted into a fresh root that a
# find_package host and a pkg-config host are built against and run from.
# Arguments: FACTS (package_facts.cmake of the Linux release build), PACKAGES,
# SOURCE, WORK, LINTIAN (empty: not installed), CC, CXX, PKG_CONFIG, GENERATOR.
include(${CMAKE_CURRENT_LIST_DIR}/../../test_helpers.cmake)
include(${FACTS})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(root ${WORK}/root)
set(v ${QXRES_VERSION})
set(runtime libqxres${QXRES_VERSION_MAJOR})
set(lib ${QXRES_LIBDIR})
run("dpkg" COMMAND dpkg --print-architecture OUTPUT arch)
string(STRIP "${arch}" arch)

# Each package: its fields, and its files (links as "path -> target").
set(runtime_depends_like "^libc6 .*libstdc\\+\\+6 ")
set(runtime_files usr/${lib}/libqxres.so.${v} "usr/${lib}/libqxres.so.${QXRES_VERSION_MAJOR} -> libqxres.so.${v}")
set(dev_depends_like "^${runtime} \\(= ${v}\\)$")
set(dev_files usr/include/qxres.h "usr/${lib}/libqxres.so -> libqxres.so.${QXRES_VERSION_MAJOR}"
  usr/${lib}/cmake/qxres/qxresConfig.cmake usr/${lib}/cmake/qxres/qxresConfigVersion.cmake
  usr/${lib}/cmake/qxres/qxresTargets.cmake usr/${lib}/cmake/qxres/qxresTargets-release.cmake
  usr/${lib}/pkgconfig/qxres.pc usr/share/doc/libqxres-dev/README.md
  usr/share/man/man3/qxres.3.gz)
set(tools_depends_like "^libc6 ")
set(tools_files usr/bin/${QXRES_TOOL} usr/share/man/man1/${QXRES_TOOL}.1.gz)

foreach(kind runtime dev tools)
  set(name ${runtime})
  if(kind STREQUAL "dev")
    set(name libqxres-dev)
  elseif(kind STREQUAL "tools")
    set(name qxres-tools)
  endif()
  set(deb ${PACKAGES}/${name}_${v}_${arch}.deb)
  if(NOT EXISTS ${deb})
    message(FATAL_ERROR "no ${deb}")
  endif()
  list(APPEND debs ${deb})
  run("dpkg-deb -f" COMMAND dpkg-deb -f ${deb} Package Version Architecture Depends OUTPUT fields)
  foreach(field Package Version Architecture)
    string(REGEX MATCH "${field}: ([^\n]*)" _ "${fields}")
    set(got_${field} "${CMAKE_MATCH_1}")
  endforeach()
  expect_same_list("${name}: Package, Version, Architecture"
    "${got_Package};${got_Version};${got_Architecture}" "${name};${v};${arch}")
  string(REGEX MATCH "Depends: ([^\n]*)" _ "${fields}")
  if(NOT CMAKE_MATCH_1 MATCHES "${${kind}_depends_like}")
    message(SEND_ERROR "${name} depends on \"${CMAKE_MATCH_1}\", expected ${${kind}_depends_like}")
  endif()

  run("dpkg-deb -c" COMMAND dpkg-deb -c ${deb} OUTPUT listing)
  string(REPLACE "\n" ";" lines "${listing}")
  set(files "")
  foreach(line IN LISTS lines)
    if(line MATCHES " \\./([^ ]*[^/])( -> (.*))?$")
      if(CMAKE_MATCH_2)
        list(APPEND files "${CMAKE_MATCH_1} -> ${CMAKE_MATCH_3}")
      else()
        list(APPEND files "${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
  # Debian's policy: every package carries the licence and a changelog.
  expect_same_list("${name}: files" "${files}"
    "${${kind}_files};usr/share/doc/${name}/copyright;usr/share/doc/${name}/changelog.gz")
  run("dpkg-deb -x" COMMAND dpkg-deb -x ${deb} ${root})
  file(READ ${root}/usr/share/doc/${name}/copyright copyright)
  file(READ ${SOURCE}/LICENSE licence)
  if(NOT copyright STREQUAL licence)
    message(SEND_ERROR "${name}: the copyright file is not LICENSE")
  endif()
endforeach()

# The manual pages are the committed ones, compressed as Debian's policy asks
# (gzip -9n: no name, no time stamp).
foreach(page man1/qxres.1 man3/qxres.3)
  set(gz ${root}/usr/share/man/${page}.gz)
  run("gzip -dc ${page}.gz" COMMAND gzip -dc ${gz} OUTPUT unpacked)
  get_filename_component(name ${page} NAME)
  file(READ ${SOURCE}/man/${name} committed)
  if(NOT unpacked STREQUAL committed)
    message(SEND_ERROR "usr/share/man/${page}.gz is not man/${name}")
  endif()
  # The header: no flags (so no name), a time stamp of 0, and the mark of the
  # best compression.
  file(READ ${gz} head LIMIT 9 HEX)
  if(NOT head STREQUAL "1f8b08000000000002")
    message(SEND_ERROR "usr/share/man/${page}.gz is not made by gzip -9n (header ${head})")
  endif()
endforeach()

# The runtime package's control files: the SONAME in shlibs, every export in
# symbols, and the ldconfig trigger.
run("dpkg-deb -e" COMMAND dpkg-deb -e ${PACKAGES}/${runtime}_${v}_${arch}.deb ${WORK}/control)
file(READ ${WORK}/control/shlibs shlibs)
if(NOT shlibs STREQUAL "libqxres ${QXRES_VERSION_MAJOR} ${runtime} (>= ${v})\n")
  message(SEND_ERROR "shlibs reads: ${shlibs}")
endif()
run("objdump" COMMAND objdump -p ${root}/usr/${lib}/libqxres.so.${v} OUTPUT dump)
if(NOT dump MATCHES "SONAME +libqxres\\.so\\.${QXRES_VERSION_MAJOR}\n")
  message(SEND_ERROR "libqxres.so.${v} lacks the SONAME libqxres.so.${QXRES_VERSION_MAJOR}")
endif()
run("nm" COMMAND nm -D --defined-only ${root}/usr/${lib}/libqxres.so.${v} OUTPUT nm_out)
string(REGEX MATCHALL "[^ \n]+\n" exported "${nm_out}")
string(REPLACE "\n" "" exported "${exported}")
file(STRINGS ${WORK}/control/symbols symbols REGEX "^ ")
string(REGEX REPLACE " ([^@ ]+)@Base [^;]*" "\\1" symbols "${symbols}")
expect_same_list("the symbols file against the library's exports" "${symbols}" "${exported}")
file(READ ${WORK}/control/triggers triggers)
if(NOT triggers MATCHES "activate-noawait ldconfig")
  message(SEND_ERROR "${runtime} lacks the ldconfig trigger")
endif()

# Debian's flags with every hardening feature, as dpkg-buildflags gives them
# for the source folder (its file-prefix map names the folder), are all in the
# build's flags.
foreach(kind CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
  run("dpkg-buildflags --get ${kind}" COMMAND ${CMAKE_COMMAND} -E env
    DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get ${kind} OUTPUT flags DIR ${SOURCE})
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(built ${QXRES_COMPILE_FLAGS})
  if(kind STREQUAL "LDFLAGS")
    set(built ${QXRES_LINK_FLAGS})
  endif()
  separate_arguments(built UNIX_COMMAND "${built}")
  foreach(flag IN LISTS flags)
    if(NOT flag IN_LIST built)
      message(SEND_ERROR "the release build lacks ${flag} of dpkg-buildflags' ${kind}")
    endif()
  endforeach()
endforeach()
# What they make of the programs: a stack protector, relocations read-only
# after start-up and bound at once; and stripped as Debian strips, without the
# compiler's .comment.
foreach(elf usr/${lib}/libqxres.so.${v} usr/bin/${QXRES_TOOL})
  run("readelf" COMMAND readelf -dlSW --dyn-syms ${root}/${elf} OUTPUT dump)
  foreach(want "GNU_RELRO" "\\(FLAGS\\) +BIND_NOW" "UND __stack_chk_fail")
    if(NOT dump MATCHES "${want}")
      message(SEND_ERROR "${elf}: readelf shows no ${want}")
    endif()
  endforeach()
  foreach(section .comment .symtab)
    string(FIND "${dump}" "] ${section} " at)
    if(NOT at EQUAL -1)
      message(SEND_ERROR "${elf} keeps its ${section} section")
    endif()
  endforeach()
endforeach()

# lintian's pedantic report, information included, holds exactly the lines the
# README lists under "What lintian reports", each with its reason there.
if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --pedantic --display-info --fail-on none ${debs}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "lintian:\n${out}")
  if(NOT rc EQUAL 0)
    message(SEND_ERROR "lintian failed (${rc}):\n${out}${err}")
  endif()
  # Compared as lists of lines, with the square brackets that would bind list
  # items together read as parentheses.
  foreach(text out readme)
    if(text STREQUAL "readme")
      file(READ ${SOURCE}/README.md readme)
    endif()
    string(REPLACE "[" "(" ${text} "${${text}}")
    string(REPLACE "]" ")" ${text} "${${text}}")
    string(REPLACE ";" "," ${text} "${${text}}")
    string(REPLACE "\n" ";" ${text} "${${text}}")
  endforeach()
  list(FILTER out INCLUDE REGEX "^[EWIPXCO]: ")
  set(listed "")
  set(inside FALSE)
  foreach(line IN LISTS readme)
    if(line MATCHES "^#")
      set(inside FALSE)
      if(line MATCHES "^#+ What lintian reports")
        set(inside TRUE)
      endif()
    elseif(inside AND line MATCHES "^\\| `([EWIPXCO]: [^`]+)` \\| *[^ |]")
      list(APPEND listed "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  expect_same_list("lintian's report against the README's list" "${out}" "${listed}")
else()
  message(STATUS "lintian is not installed: the packages are not linted")
endif()

# The hosts, against the extracted root only.
set(libpath LD_LIBRARY_PATH=${root}/usr/${lib})
run("configuring the CMake host" COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/tests/consumer/project
  -B ${WORK}/cmake-host -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
  -DCMAKE_PREFIX_PATH=${root}/usr -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON)
file(STRINGS ${WORK}/cmake-host/CMakeCache.txt found REGEX "^qxres_DIR:")
if(NOT found STREQUAL "qxres_DIR:PATH=${root}/usr/${lib}/cmake/qxres")
  message(SEND_ERROR "find_package took ${found}, not the extracted package")
endif()
run("building the CMake host" COMMAND ${CMAKE_COMMAND} --build ${WORK}/cmake-host)
expect_host_output("the CMake host" ${CMAKE_COMMAND} -E env ${libpath} ${WORK}/cmake-host/consumer)

run("pkg-config" COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${root}/usr/${lib}/pkgconfig
  PKG_CONFIG_PATH= ${PKG_CONFIG} --cflags --libs qxres OUTPUT flags)
string(STRIP "${flags}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
set(normal "")
foreach(flag IN LISTS flags)
  if(flag MATCHES "^(-[IL])(.*)")
    cmake_path(NORMAL_PATH CMAKE_MATCH_2)
    set(flag "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  endif()
  list(APPEND normal "${flag}")
endforeach()
expect_same_list("pkg-config's flags" "${normal}"
  "-I${root}/usr/include;-L${root}/usr/${lib};-lqxres")
run("compiling the C host" COMMAND ${CC} -std=c11 -Wall -Wextra -Werror -pedantic
  ${SOURCE}/tests/consumer/c_consumer.c ${flags} -o ${WORK}/c_consumer)
expect_host_output("the C host" ${CMAKE_COMMAND} -E env ${libpath} ${WORK}/c_consumer)

run("the packaged ${QXRES_TOOL}" COMMAND ${CMAKE_COMMAND} -E env ${libpath}
  ${root}/usr/bin/${QXRES_TOOL} check ${SOURCE}/tests/fixtures/check/clean)
