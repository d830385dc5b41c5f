# What `cmake --install` puts where: the library (on Windows the DLL, its
# import libraries and the module-definition file), the public header,
# the qxres command, their manual pages, a CMake package (find_package(qxres
# CONFIG) gives qxres::qxres) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(QXRES_DEBIAN_PACKAGES
  "Install the Debian packages' copyright and changelog files, and the manual pages \
compressed (scripts/package.sh)" OFF)

set(QXRES_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qxres)

# Components, one per Debian package: runtime (the library a program needs),
# development (what building a host needs) and tools (the command-line tool).
install(TARGETS qxres EXPORT qxresTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime    # qxres.dll
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime    # libqxres.so.1 and its file
    NAMELINK_COMPONENT development                                 # libqxres.so
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development  # libqxres.dll.a
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
if(WIN32)
  # Lets other toolchains make their own import library from the fixed ordinals.
  install(FILES ${PROJECT_SOURCE_DIR}/api/qxres.def DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT development)
  if(TARGET qxres_msvc_import_library)
    install(FILES ${QXRES_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR}
      COMPONENT development)
  endif()
endif()
if(TARGET ${QXRES_TOOL_TARGET})
  install(TARGETS ${QXRES_TOOL_TARGET} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()

# The manual pages, as committed in man/: qxres(1) with the command, qxres(3)
# with the header. The Debian packages hold them compressed, as Debian's
# policy asks; the Windows release holds them as text (cmake/packaging.cmake).
if(NOT WIN32)
  set(qxres_pages qxres.3:development)
  if(TARGET ${QXRES_TOOL_TARGET})
    list(APPEND qxres_pages qxres.1:tools)
  endif()
  foreach(pair IN LISTS qxres_pages)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 page)
    list(GET pair 1 component)
    string(REGEX REPLACE ".*\\." "" section ${page})
    set(file ${PROJECT_SOURCE_DIR}/man/${page})
    if(QXRES_DEBIAN_PACKAGES)
      # Copied at configure time (and again whenever the page changes), then
      # compressed without a name or time stamp, so the same page gives the
      # same bytes.
      configure_file(${file} ${PROJECT_BINARY_DIR}/debian/${page} COPYONLY)
      execute_process(COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/debian/${page}
        RESULT_VARIABLE qxres_gzip_rc)
      if(NOT qxres_gzip_rc EQUAL 0)
        message(FATAL_ERROR "gzip failed on the manual page ${page}")
      endif()
      set(file ${PROJECT_BINARY_DIR}/debian/${page}.gz)
    endif()
    install(FILES ${file} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
      COMPONENT ${component})
  endforeach()
endif()

# The CMake package.
install(EXPORT qxresTargets NAMESPACE qxres:: DESTINATION ${QXRES_CMAKE_DIR}
  FILE qxresTargets.cmake COMPONENT development)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/qxresConfig.cmake.in [=[
# find_package(qxres CONFIG): the imported target qxres::qxres.
@PACKAGE_INIT@
include("${CMAKE_CURRENT_LIST_DIR}/qxresTargets.cmake")
@QXRES_CONFIG_WINDOWS@
check_required_components(qxres)
]=])
set(QXRES_CONFIG_WINDOWS "")
if(WIN32)
  # The exported import library is mingw-w64's; a consumer whose compiler
  # targets the MSVC ABI (cl, clang-cl, clang for *-windows-msvc) links the
  # qxres.lib beside it instead, made from the same module-definition file.
  set(QXRES_CONFIG_WINDOWS [=[
set(_qxres_msvc_abi FALSE)
foreach(_qxres_lang C CXX)
  if(CMAKE_${_qxres_lang}_COMPILER_ID STREQUAL "MSVC"
      OR CMAKE_${_qxres_lang}_SIMULATE_ID STREQUAL "MSVC")
    set(_qxres_msvc_abi TRUE)
  endif()
endforeach()
if(_qxres_msvc_abi)
  get_target_property(_qxres_configs qxres::qxres IMPORTED_CONFIGURATIONS)
  foreach(_qxres_config IN LISTS _qxres_configs)
    get_target_property(_qxres_implib qxres::qxres IMPORTED_IMPLIB_${_qxres_config})
    get_filename_component(_qxres_implib "${_qxres_implib}" DIRECTORY)
    if(NOT EXISTS "${_qxres_implib}/qxres.lib")
      set(qxres_FOUND FALSE)
      set(qxres_NOT_FOUND_MESSAGE "this qxres package has no qxres.lib for the MSVC ABI \
(it was built without llvm-dlltool); link libqxres.dll.a with mingw-w64 instead")
      return()
    endif()
    set_target_properties(qxres::qxres PROPERTIES
      IMPORTED_IMPLIB_${_qxres_config} "${_qxres_implib}/qxres.lib")
  endforeach()
endif()]=])
endif()
configure_package_config_file(${CMAKE_CURRENT_BINARY_DIR}/qxresConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qxresConfig.cmake INSTALL_DESTINATION ${QXRES_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qxresConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qxresConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/qxresConfigVersion.cmake DESTINATION ${QXRES_CMAKE_DIR}
  COMPONENT development)

# The pkg-config file finds its prefix from where it lies, so an install
# moved with `cmake --install --prefix` or copied elsewhere stays usable.
set(qxres_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(qxres_pc_prefix "${CMAKE_INSTALL_PREFIX}")
  set(qxres_pc_libdir "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(qxres_pc_includedir "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH qxres_pc_up /root/${qxres_pc_dir} /root)
  string(REGEX REPLACE "/$" "" qxres_pc_up "${qxres_pc_up}")
  set(qxres_pc_prefix "\${pcfiledir}/${qxres_pc_up}")
  set(qxres_pc_libdir "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(qxres_pc_includedir "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/qxres.pc
"prefix=${qxres_pc_prefix}
libdir=${qxres_pc_libdir}
includedir=${qxres_pc_includedir}

Name: qxres
Description: Localized user-interface strings for the applications of one product family
Version: ${PROJECT_VERSION}
Libs: -L\${libdir} -lqxres
Cflags: -I\${includedir}
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qxres.pc DESTINATION ${qxres_pc_dir}
  COMPONENT development)
