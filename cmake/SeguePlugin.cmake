# Where the plug-ins are installed: a folder of their own, since a host loads every
# library it finds there.
if(WIN32)
  set(segue_default_plugindir plugins)
else()
  set(segue_default_plugindir ${CMAKE_INSTALL_LIBDIR}/segue/plugins)
endif()
set(SEGUE_INSTALL_PLUGINDIR ${segue_default_plugindir} CACHE STRING "Where the plug-ins are installed")

# segue_add_plugin(NAME SOURCES... LIBRARIES...)
# A plug-in is a shared library named after its deliverable, with no prefix, whose only
# exported symbol is CGEffect.
function(segue_add_plugin name)
  cmake_parse_arguments(PLUGIN "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name} SHARED ${PLUGIN_SOURCES})
  target_link_libraries(${name} PRIVATE segue_common segue_platform ${PLUGIN_LIBRARIES})
  set_target_properties(${name} PROPERTIES PREFIX "")
  if(WIN32)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/cgeffect.def)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--kill-at)
  else()
    target_link_options(${name} PRIVATE
      "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/cgeffect.map" -Wl,--no-undefined)
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/cgeffect.map)
  endif()
  # A host loads the library alone; the import library that a DLL build leaves is no use.
  install(TARGETS ${name}
          RUNTIME DESTINATION ${SEGUE_INSTALL_PLUGINDIR}
          LIBRARY DESTINATION ${SEGUE_INSTALL_PLUGINDIR}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} EXCLUDE_FROM_ALL)
endfunction()
