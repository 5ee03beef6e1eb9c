# The installed tree as a host author gets it: installs the build into a fresh prefix,
# then builds and runs the consumer (tests/consumer) and the library's example
# (docs/example.c, which docs/library.md quotes) against it,
# through find_package on the shared and on the static library, and through pkg-config
# with a plain compiler command line.
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DLIBDIR=lib -DPLUGINDIR=lib/segue/plugins
#       [-DFREI0RDIR=lib/frei0r-1] [-DKDENLIVEDIR=share/kdenlive/transitions]
#       -DDOCDIR=share/doc/segue -DC_COMPILER=... -DGENERATOR=... -DPKG_CONFIG=... -DREADELF=...
#       -DEXPECT_TOOL=ON|OFF -P install_test.cmake

cmake_policy(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/run_or_fail.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/SegueEffectsOfBuild.cmake)
segue_effects_of_build(${BUILD_DIR} effects)

set(prefix ${WORK_DIR}/prefix)
set(consumer_source ${SOURCE_DIR}/tests/consumer)
set(example_source ${SOURCE_DIR}/docs/example.c)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# What a host author looks for, where GNUInstallDirs puts it.
set(libdir ${prefix}/${LIBDIR})
set(expected include/segue/segue.h include/segue/cgeffect.h)
foreach(plugin ${effects})
  list(APPEND expected ${PLUGINDIR}/${plugin}.so)
  if(FREI0RDIR)
    list(APPEND expected ${FREI0RDIR}/segue_${plugin}.so)
  endif()
  if(KDENLIVEDIR)
    list(APPEND expected ${KDENLIVEDIR}/segue_${plugin}.xml)
  endif()
endforeach()
if(EXPECT_TOOL)
  list(APPEND expected bin/segue)
endif()
foreach(file ${expected} ${LIBDIR}/libsegue.so ${LIBDIR}/libsegue.a ${LIBDIR}/pkgconfig/segue.pc
        ${LIBDIR}/cmake/Segue/SegueConfig.cmake ${LIBDIR}/cmake/Segue/SegueConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${prefix}/${file}")
  endif()
endforeach()
# The frei0r plug-ins carry libsegue inside: a folder of them works without it.
if(FREI0RDIR AND READELF)
  foreach(plugin ${effects})
    run(${READELF} -d ${prefix}/${FREI0RDIR}/segue_${plugin}.so)
    if(run_output MATCHES "libsegue")
      message(FATAL_ERROR "${prefix}/${FREI0RDIR}/segue_${plugin}.so needs a shared libsegue:\n${run_output}")
    endif()
  endforeach()
endif()
if(NOT IS_SYMLINK ${libdir}/libsegue.so.0)
  message(FATAL_ERROR "no SONAME link libsegue.so.0 in ${libdir}")
endif()
# The host contract, docs/host-contract.md as it stands: a document of its own, with its
# heading as its title.
file(READ ${prefix}/${DOCDIR}/host-contract.md contract)
file(READ ${SOURCE_DIR}/docs/host-contract.md contract_source)
if(NOT contract STREQUAL contract_source OR NOT contract MATCHES "^# The contract for host authors\n")
  message(FATAL_ERROR "${prefix}/${DOCDIR}/host-contract.md is not docs/host-contract.md:\n${contract}")
endif()

# find_package through CMAKE_PREFIX_PATH. The consumer's build tree runs with the
# installed library directory in its RPATH, as CMake links imported libraries.
foreach(flavour shared static)
  set(link_static OFF)
  if(flavour STREQUAL "static")
    set(link_static ON)
  endif()
  set(build ${WORK_DIR}/find_package_${flavour})
  run(${CMAKE_COMMAND} -S ${consumer_source} -B ${build} -G ${GENERATOR} -DCMAKE_C_COMPILER=${C_COMPILER}
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix} -DSEGUE_CONSUMER_STATIC=${link_static}
      -DSEGUE_EXAMPLE_SOURCE=${example_source})
  file(STRINGS ${build}/CMakeCache.txt found_dir REGEX "^Segue_DIR:")
  string(FIND "${found_dir}" "${prefix}/" at)
  if(NOT at GREATER -1)
    message(FATAL_ERROR "find_package found Segue elsewhere than in the installed tree: ${found_dir}")
  endif()
  run(${CMAKE_COMMAND} --build ${build})
  run(${build}/consumer)
  message(STATUS "find_package, ${flavour}:\n${run_output}")
  run(${build}/example ripple)
  message(STATUS "${run_output}")
  if(link_static AND READELF)
    run(${READELF} -d ${build}/consumer)
    if(run_output MATCHES "libsegue")
      message(FATAL_ERROR "the static consumer needs a shared libsegue:\n${run_output}")
    endif()
  endif()
endforeach()

# pkg-config on a plain command line, run with the installed library directory on
# LD_LIBRARY_PATH.
set(pkg_config ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${libdir}/pkgconfig ${PKG_CONFIG})
run(${pkg_config} --cflags --libs segue)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
set(build ${WORK_DIR}/pkg_config)
file(MAKE_DIRECTORY ${build})
foreach(program consumer example)
  set(source ${consumer_source}/consumer.c)
  if(program STREQUAL "example")
    set(source ${example_source})
  endif()
  run(${C_COMPILER} -std=c99 -Wall -Wextra -Werror ${source} ${flags} -o ${build}/${program})
endforeach()
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${build}/consumer)
message(STATUS "pkg-config:\n${run_output}")
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${build}/example split)
message(STATUS "${run_output}")

file(REMOVE_RECURSE ${WORK_DIR})
