# What Windows installers and Microsoft's toolchain expect of the DLL and the
# command-line tool: a version resource, the oldest Windows they run on in the
# PE header, and an import library for Microsoft's linker (qxres.lib).
enable_language(RC)

# FILEVERSION and PRODUCTVERSION are four 16-bit numbers.
set(QXRES_RC_VERSION_COMMAS
  "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")

# qxres_version_resource(target file-name description): compiles a version
# resource naming `file-name` (the file the target writes) into `target`.
function(qxres_version_resource target file_name description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(QXRES_RC_FILE_TYPE VFT_APP)
  else()
    set(QXRES_RC_FILE_TYPE VFT_DLL)
  endif()
  set(QXRES_RC_FILE_NAME ${file_name})
  get_filename_component(QXRES_RC_INTERNAL_NAME ${file_name} NAME_WE)
  set(QXRES_RC_DESCRIPTION "${description}")
  set(rc ${PROJECT_BINARY_DIR}/version/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# The oldest Windows stated in the PE header: every function the DLL and the
# tool import must exist there (tests/packaging checks the import tables).
string(REPLACE "." ";" qxres_windows_version_parts ${QXRES_WINDOWS_VERSION})
list(GET qxres_windows_version_parts 0 qxres_windows_major)
list(GET qxres_windows_version_parts 1 qxres_windows_minor)
set(QXRES_PE_VERSION_FLAGS
  -Wl,--major-os-version,${qxres_windows_major} -Wl,--minor-os-version,${qxres_windows_minor}
  -Wl,--major-subsystem-version,${qxres_windows_major}
  -Wl,--minor-subsystem-version,${qxres_windows_minor})

qxres_version_resource(qxres qxres.dll "qxres localized user-interface strings")
target_link_options(qxres PRIVATE ${QXRES_PE_VERSION_FLAGS})
if(TARGET ${QXRES_TOOL_TARGET})
  get_target_property(qxres_tool_name ${QXRES_TOOL_TARGET} OUTPUT_NAME)
  if(NOT qxres_tool_name)
    set(qxres_tool_name ${QXRES_TOOL_TARGET})
  endif()
  qxres_version_resource(${QXRES_TOOL_TARGET} ${qxres_tool_name}.exe "qxres command-line tool")
  target_link_options(${QXRES_TOOL_TARGET} PRIVATE ${QXRES_PE_VERSION_FLAGS})
endif()

# qxres.lib for Microsoft's linker (and lld-link), from the same
# module-definition file as the DLL, so the exports and ordinals agree.
find_program(QXRES_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-16 llvm-dlltool-15 llvm-dlltool-14
  DOC "LLVM's dlltool, which writes import libraries for Microsoft's linker")
set(QXRES_MSVC_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/qxres.lib)
if(QXRES_LLVM_DLLTOOL)
  add_custom_command(OUTPUT ${QXRES_MSVC_IMPORT_LIBRARY}
    COMMAND ${QXRES_LLVM_DLLTOOL} -m i386:x86-64 -d ${PROJECT_SOURCE_DIR}/api/qxres.def
      -l ${QXRES_MSVC_IMPORT_LIBRARY}
    DEPENDS ${PROJECT_SOURCE_DIR}/api/qxres.def
    COMMENT "Writing qxres.lib for Microsoft's linker" VERBATIM)
  add_custom_target(qxres_msvc_import_library ALL DEPENDS ${QXRES_MSVC_IMPORT_LIBRARY})
else()
  message(WARNING "llvm-dlltool not found (Debian package llvm): no qxres.lib for Microsoft's linker")
endif()
