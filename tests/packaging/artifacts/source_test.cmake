# The source archive: one top folder qxres-VERSION/ holding exactly the files
# committed at HEAD (when SOURCE is a git checkout), which builds with the
# README's commands.
# Arguments: FACTS, PACKAGES, SOURCE, WORK, JOBS.
include(${CMAKE_CURRENT_LIST_DIR}/../../test_helpers.cmake)
include(${FACTS})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(name qxres-${QXRES_VERSION})
set(archive ${PACKAGES}/${name}.tar.gz)
if(NOT EXISTS ${archive})
  message(FATAL_ERROR "no ${archive}")
endif()
run("unpacking ${name}.tar.gz" COMMAND ${CMAKE_COMMAND} -E tar xzf ${archive} DIR ${WORK})
file(GLOB top RELATIVE ${WORK} ${WORK}/*)
if(NOT top STREQUAL name)
  message(FATAL_ERROR "the archive's top level is \"${top}\", not ${name}")
endif()
set(tree ${WORK}/${name})

execute_process(COMMAND git -C ${SOURCE} rev-parse --show-toplevel OUTPUT_VARIABLE git_top
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(git_top STREQUAL SOURCE)
  run("git ls-tree" COMMAND git -C ${SOURCE} ls-tree -r --name-only HEAD OUTPUT committed)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
  string(REGEX REPLACE "\n$" "" committed "${committed}")
  string(REPLACE "\n" ";" committed "${committed}")
  expect_same_list("${name}.tar.gz against HEAD" "${files}" "${committed}")
else()
  message(STATUS "${SOURCE} is no git checkout: the file list is not compared")
endif()

# The README's Linux build (tests off: the test command runs them elsewhere).
run("cmake --preset linux" COMMAND ${CMAKE_COMMAND} --preset linux -DQXRES_BUILD_TESTS=OFF
  DIR ${tree})
run("cmake --build --preset linux" COMMAND ${CMAKE_COMMAND} --build --preset linux -j ${JOBS}
  DIR ${tree})
if(NOT EXISTS ${tree}/build/linux/libqxres.so.${QXRES_VERSION})
  message(SEND_ERROR "the build of the source archive made no libqxres.so.${QXRES_VERSION}")
endif()
