# Release packages made by CPack from the install rules: on Windows the ZIP
# qxres-VERSION-win64.zip; on Linux the Debian packages libqxres1 (the shared
# library), libqxres-dev (header, link, CMake and pkg-config files) and
# qxres-tools (the command-line tool). scripts/package.sh runs them.
set(QXRES_DEB_MAINTAINER "The qxres developers <qxres@example.org>")

set(CPACK_PACKAGE_NAME qxres)
set(CPACK_PACKAGE_VENDOR "The qxres developers")
set(CPACK_PACKAGE_CONTACT "${QXRES_DEB_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "localized user-interface strings for one product family")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")  # the source archive is `git archive`: exactly what is committed

if(WIN32)
  # One folder qxres-VERSION-win64/ holding bin/, lib/, include/, and what a
  # Windows developer starts from: the documents below, and the demo host with
  # its own CMake project and the sample resource folder in examples/. Each
  # keeps its path in the source tree, so that the README's links hold.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME qxres-${PROJECT_VERSION}-win64)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  # The manual pages go in as text (man/qxres.1.txt beside the source's
  # man/qxres.1), rendered as man-db shows them: Windows has no man.
  set(qxres_zip_documents README.md LICENSE tools/README.md)
  set(qxres_zip_made "")  # documents the build makes, at the same path in its tree
  set(qxres_zip_pages qxres.3)
  if(TARGET ${QXRES_TOOL_TARGET})
    list(PREPEND qxres_zip_pages qxres.1)
  endif()
  find_program(QXRES_MAN man)
  if(QXRES_MAN)
    foreach(page IN LISTS qxres_zip_pages)
      set(text ${PROJECT_BINARY_DIR}/man/${page}.txt)
      add_custom_command(OUTPUT ${text}
        COMMAND ${CMAKE_COMMAND} -DMAN=${QXRES_MAN} -DPAGE=${PROJECT_SOURCE_DIR}/man/${page}
          -DOUT=${text} -P ${PROJECT_SOURCE_DIR}/cmake/manpage_text.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/man/${page} ${PROJECT_SOURCE_DIR}/cmake/manpage_text.cmake
        COMMENT "Rendering the manual page ${page} as text" VERBATIM)
      list(APPEND qxres_zip_texts ${text})
      list(APPEND qxres_zip_documents man/${page}.txt)
      list(APPEND qxres_zip_made man/${page}.txt)
    endforeach()
    add_custom_target(qxres_manual_text ALL DEPENDS ${qxres_zip_texts})
  else()
    message(WARNING "man (Debian's man-db) is missing: the ZIP gets no manual pages")
  endif()
  foreach(document IN LISTS qxres_zip_documents)
    get_filename_component(folder ${document} DIRECTORY)
    if(NOT folder)
      set(folder .)
    endif()
    set(file ${PROJECT_SOURCE_DIR}/${document})
    if(document IN_LIST qxres_zip_made)
      set(file ${PROJECT_BINARY_DIR}/${document})
    endif()
    install(FILES ${file} DESTINATION ${folder} COMPONENT documentation)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt ${PROJECT_SOURCE_DIR}/examples/demo.c
    DESTINATION examples COMPONENT documentation)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/resources DESTINATION examples
    COMPONENT documentation)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime development)
  if(TARGET ${QXRES_TOOL_TARGET})
    list(APPEND CPACK_COMPONENTS_ALL tools)
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

  set(qxres_deb_about
"qxres serves the localized user-interface strings of one product family from
INI-style resource files, one per language, in nine languages: strings by key,
titles composed with the product name, direct reads of any language's file,
and recognition of a caption whatever language produced it.")

  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libqxres${PROJECT_VERSION_MAJOR})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${qxres_deb_about}\n.\nThis package holds the shared library.")
  # Only the runtime package holds a shared library, so only it gets a shlibs file.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  # The symbols file lists the exports of api/qxres.map, each there since 1.0.0.
  file(READ ${PROJECT_SOURCE_DIR}/api/qxres.map qxres_map)
  string(REGEX MATCH "global:([^}]*)local:" _ "${qxres_map}")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" qxres_exports "${CMAKE_MATCH_1}")
  list(SORT qxres_exports)
  set(qxres_symbols "libqxres.so.${PROJECT_VERSION_MAJOR} libqxres${PROJECT_VERSION_MAJOR} #MINVER#\n")
  string(APPEND qxres_symbols "* Build-Depends-Package: libqxres-dev\n")
  foreach(name IN LISTS qxres_exports)
    string(APPEND qxres_symbols " ${name}@Base 1.0.0\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/debian/symbols "${qxres_symbols}")
  # The ldconfig trigger does what CPack's default maintainer scripts would,
  # which therefore do nothing here.
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/symbols
    ${PROJECT_SOURCE_DIR}/cmake/debian/triggers ${PROJECT_SOURCE_DIR}/cmake/debian/postinst
    ${PROJECT_SOURCE_DIR}/cmake/debian/postrm)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)

  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libqxres-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "${qxres_deb_about}\n.\nThis package holds the header, \
the link to the shared library,\nthe CMake package (find_package(qxres)) and the pkg-config file.")

  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME qxres-tools)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_TOOLS_DESCRIPTION "${qxres_deb_about}\n.\nThis package holds the qxres \
command, which checks a folder of resource\nfiles the way the library reads them, shows \
what a host gets for a key, and\ncarries the files to and from translation tools \
(PO and XLIFF).")
  # A tool linked to the shared library needs this very version of it.
  if(TARGET ${QXRES_TOOL_TARGET})
    get_target_property(qxres_tool_links ${QXRES_TOOL_TARGET} LINK_LIBRARIES)
    if("qxres" IN_LIST qxres_tool_links)
      set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS
        "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (= ${PROJECT_VERSION})")
    endif()
  endif()

  # Each package carries the licence as its copyright file, and a changelog.
  if(QXRES_DEBIAN_PACKAGES)
    string(TIMESTAMP QXRES_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in
      ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
    execute_process(COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/debian/changelog
      RESULT_VARIABLE qxres_gzip_rc)
    if(NOT qxres_gzip_rc EQUAL 0)
      message(FATAL_ERROR "gzip failed on the Debian changelog")
    endif()
    foreach(component IN LISTS CPACK_COMPONENTS_ALL)
      string(TOUPPER ${component} upper)
      set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
      install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${doc} RENAME copyright
        COMPONENT ${component})
      install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${doc}
        COMPONENT ${component})
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/README.md
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME}
      COMPONENT development)
  endif()
endif()

# What the release files of this build are called, for the tests of those
# files (tests/packaging/artifacts).
set(qxres_facts "set(QXRES_VERSION ${PROJECT_VERSION})
set(QXRES_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(QXRES_BINDIR ${CMAKE_INSTALL_BINDIR})
set(QXRES_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(QXRES_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
")
if(TARGET ${QXRES_TOOL_TARGET})
  string(APPEND qxres_facts "set(QXRES_TOOL $<TARGET_FILE_NAME:${QXRES_TOOL_TARGET}>)\n")
endif()
# The flags it was built with (scripts/package.sh gives Debian's).
string(APPEND qxres_facts "set(QXRES_COMPILE_FLAGS [==[${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}]==])
set(QXRES_LINK_FLAGS [==[${CMAKE_SHARED_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}]==])
")
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/package_facts.cmake CONTENT "${qxres_facts}")

include(CPack)
