# What `cmake --install` gives a host project: the versioned library, its public headers under
# include/mivosr/ with their repository paths, a CMake package (mivosr::mivosr) and a pkg-config
# file. tests/install/check-install proves that a consumer outside the tree builds both ways.

include(CMakePackageConfigHelpers)

# Headers of the library's own workings: the OS layer's helpers and test seams, code that
# includes ICU, and declarations the library does not export. They stay usable by the tests in
# the tree but are not installed. Every other header is public: what a host or a plugin calls.
# Kept in alphabetical order.
set(MIVOSR_INTERNAL_HEADERS
  exchange/ExchangeTextOutput.h
  exchange/ExpressReadActions.h
  exchange/StepHeaderEntities.h
  exchange/StepReadActions.h
  exchange/StepReadContext.h
  exchange/StepRecordWriter.h
  exchange/StepScanner.h
  exchange/StepTextArena.h
  exchange/StepTokenText.h
  exchange/StepTokenValue.h
  exchange/WriteWholeFile.h
  foundation/AsciiText.h
  foundation/ConvertText.h
  foundation/DecimalsToFraction.h
  foundation/TextLines.h
  foundation/TimeFormatBase.h
  foundation/TimeFormatImp.h
  foundation/TimeFormatImp_1_3.h
  foundation/Utf8Sequence.h
  foundation/osdep/CodePageConversion.h
  foundation/osdep/CollatorFault.h
  foundation/osdep/CopyBlocks.h
  foundation/osdep/DeleteNumberedFiles.h
  foundation/osdep/DiskSpace.h
  foundation/osdep/HeapRegions.h
  foundation/osdep/LocalTime.h
  foundation/osdep/LockedJournalFile.h
  foundation/osdep/MemoryStatus.h
  foundation/osdep/NativePath.h
  foundation/osdep/OpenStdioFile.h
  foundation/osdep/PathComponents.h
  foundation/osdep/ProviderSlot.h
  foundation/osdep/ReadWholeFile.h
  foundation/osdep/TaskAllocator.h
  model/BaseModelTables.h
  model/EntityLinks.h
  model/ToFilterElementOv.h
  values/NoValueMarker.h
  values/SwapFiles.h
  values/SwapPolicy.h)

set(public_headers)
foreach(folder foundation values model exchange)
  file(GLOB_RECURSE folder_headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  list(APPEND public_headers ${folder_headers})
endforeach()
list(REMOVE_ITEM public_headers ${MIVOSR_INTERNAL_HEADERS})
foreach(header ${public_headers})
  get_filename_component(header_folder ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mivosr/${header_folder})
endforeach()

install(TARGETS mivosr EXPORT mivosrTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mivosr)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/mivosr)
install(EXPORT mivosrTargets NAMESPACE mivosr:: DESTINATION ${package_folder})
configure_package_config_file(cmake/mivosrConfig.cmake.in
  ${PROJECT_BINARY_DIR}/mivosrConfig.cmake INSTALL_DESTINATION ${package_folder})
# Below 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/mivosrConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/mivosrConfig.cmake ${PROJECT_BINARY_DIR}/mivosrConfigVersion.cmake
  DESTINATION ${package_folder})

# The pkg-config file names the prefix given at install time (cmake --install --prefix).
set(MIVOSR_PREFIX_AT_INSTALL "@MIVOSR_PREFIX_AT_INSTALL@") # filled in by the second pass
configure_file(cmake/mivosr.pc.in ${PROJECT_BINARY_DIR}/mivosr.pc.in @ONLY)
install(CODE "
  set(MIVOSR_PREFIX_AT_INSTALL \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(${PROJECT_BINARY_DIR}/mivosr.pc.in ${PROJECT_BINARY_DIR}/mivosr.pc @ONLY)")
install(FILES ${PROJECT_BINARY_DIR}/mivosr.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
