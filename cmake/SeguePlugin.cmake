# Where the plug-ins are installed: a folder of their own, since a host loads every
# library it finds there.
if(WIN32)
  set(segue_default_plugindir plugins)
else()
  set(segue_default_plugindir ${CMAKE_INSTALL_LIBDIR}/segue/plugins)
endif()
set(SEGUE_INSTALL_PLUGINDIR ${segue_default_plugindir} CACHE STRING "Where the plug-ins are installed")
# The frei0r plug-ins go where video hosts search: lib/frei0r-1 under the prefix, never a
# multiarch folder, which MLT does not search.
set(SEGUE_INSTALL_FREI0RDIR lib/frei0r-1 CACHE STRING "Where the frei0r plug-ins are installed")

# segue_add_plugin(NAME SOURCES... LIBRARIES...)
# A plug-in is a shared library named after its deliverable, with no prefix, whose only
# exported symbol is CGEffect. WebAssembly has no shared libraries to load: no plug-ins there.
# Every build adds NAME to the build's one list of effects (SEGUE_EFFECTS, read once the
# effects' folders are added: segue_read_effects), with the folder that holds it.
function(segue_add_plugin name)
  set_property(GLOBAL APPEND PROPERTY SEGUE_EFFECTS ${name})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY SEGUE_EFFECT_FOLDERS ${folder})
  if(EMSCRIPTEN)
    return()
  endif()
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

# segue_add_vector_forms(TARGET [AVX2 source...] [AVX512 source...])
# Adds the vector forms' sources to a target, each built with its own instruction set's
# flags, in builds that compile the vector forms; other builds leave them out.
function(segue_add_vector_forms target)
  cmake_parse_arguments(FORMS "" "" "AVX2;AVX512" ${ARGN})
  if(NOT SEGUE_BUILDS_VECTOR_FORMS)
    return()
  endif()
  target_sources(${target} PRIVATE ${FORMS_AVX2} ${FORMS_AVX512})
  foreach(source ${FORMS_AVX2})
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${SEGUE_AVX2_FLAGS}")
  endforeach()
  foreach(source ${FORMS_AVX512})
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${SEGUE_AVX512_FLAGS}")
  endforeach()
endfunction()

# segue_add_transition(NAME [AVX2 source...] [AVX512 source...] [WASM_SIMD128 source...])
# The library of one transition: its header for everything else, and its vector forms'
# sources where the build compiles them (a static library then, an interface library
# otherwise). The SIMD128 sources go into WebAssembly builds with SIMD128 alone, which
# compile everything with its flag.
# NAME joins SEGUE_TRANSITIONS, the libraries that libsegue and the tests link.
function(segue_add_transition name)
  cmake_parse_arguments(TRANSITION "" "" "AVX2;AVX512;WASM_SIMD128" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY SEGUE_TRANSITIONS ${name})
  set(x86_forms OFF)
  if(SEGUE_BUILDS_VECTOR_FORMS AND (TRANSITION_AVX2 OR TRANSITION_AVX512))
    set(x86_forms ON)
  endif()
  set(wasm_forms OFF)
  if(SEGUE_BUILDS_WASM_SIMD_FORMS AND TRANSITION_WASM_SIMD128)
    set(wasm_forms ON)
  endif()
  if(x86_forms OR wasm_forms)
    add_library(${name} STATIC)
    segue_add_vector_forms(${name} AVX2 ${TRANSITION_AVX2} AVX512 ${TRANSITION_AVX512})
    if(wasm_forms)
      target_sources(${name} PRIVATE ${TRANSITION_WASM_SIMD128})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC segue_common)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE segue_common)
  endif()
endfunction()

# segue_read_effects()
# SEGUE_EFFECTS (the effects in the order of their segue_effect numbers), SEGUE_EFFECT_FOLDERS
# (the folder of each, beside it) and SEGUE_TRANSITIONS in the caller's scope, and the
# effects written for scripts into segue_effects.txt in the build folder: a line an
# effect, its name and its folder.
function(segue_read_effects)
  get_property(effects GLOBAL PROPERTY SEGUE_EFFECTS)
  get_property(folders GLOBAL PROPERTY SEGUE_EFFECT_FOLDERS)
  get_property(transitions GLOBAL PROPERTY SEGUE_TRANSITIONS)
  set(lines "")
  foreach(effect folder IN ZIP_LISTS effects folders)
    string(APPEND lines "${effect} ${folder}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/segue_effects.txt CONTENT "${lines}" @ONLY)
  set(SEGUE_EFFECTS ${effects} PARENT_SCOPE)
  set(SEGUE_EFFECT_FOLDERS ${folders} PARENT_SCOPE)
  set(SEGUE_TRANSITIONS ${transitions} PARENT_SCOPE)
endfunction()
