# The Debian package of the build: cpack makes it, and its listing holds the headers, the
# libraries, the plug-ins, the frei0r plug-ins and the segue tool, with its dependencies
# stated, and the licence as Debian's copyright file; the tarball holds the same licence as LICENSE.
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCPACK=... -DDPKG_DEB=... -DLIBDIR=lib
#       -DPLUGINDIR=lib/segue/plugins [-DFREI0RDIR=lib/frei0r-1] [-DKDENLIVEDIR=share/kdenlive/transitions] -DDOCDIR=share/doc/segue -DEXPECT_TOOL=ON|OFF
#       -P package_test.cmake

cmake_policy(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/run_or_fail.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/SegueEffectsOfBuild.cmake)
segue_effects_of_build(${BUILD_DIR} effects)

file(REMOVE_RECURSE ${WORK_DIR})
run(${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR})
file(GLOB packages ${WORK_DIR}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} Debian packages in ${WORK_DIR}, not 1")
endif()

run(${DPKG_DEB} -c ${packages})
set(listing "${run_output}")
set(expected include/segue/segue.h include/segue/cgeffect.h ${LIBDIR}/libsegue.so ${LIBDIR}/libsegue.so.0
    ${LIBDIR}/libsegue.a ${LIBDIR}/pkgconfig/segue.pc ${LIBDIR}/cmake/Segue/SegueConfig.cmake
    ${DOCDIR}/host-contract.md ${DOCDIR}/copyright)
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
foreach(file ${expected})
  string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${file}")
  if(NOT listing MATCHES " \\./usr/${pattern}( |\n)")
    message(FATAL_ERROR "the package holds no /usr/${file}:\n${listing}")
  endif()
endforeach()

run(${DPKG_DEB} -f ${packages} Package Version Maintainer Depends)
if(NOT run_output MATCHES "Depends: [^\n]*libc6")
  message(FATAL_ERROR "the package states no dependencies:\n${run_output}")
endif()
message(STATUS "${run_output}\n${listing}")

# The copyright file is the project's licence word for word, then the notice that the
# sine, cosine and tangent sources from newlib ask to travel with their code; and it is
# the package's one licence file.
if(listing MATCHES " \\./usr/${DOCDIR}/LICENSE\n")
  message(FATAL_ERROR "the package holds /usr/${DOCDIR}/LICENSE beside its copyright file")
endif()
run(${DPKG_DEB} -x ${packages} ${WORK_DIR}/unpacked)
file(READ ${WORK_DIR}/unpacked/usr/${DOCDIR}/copyright copyright)
file(READ ${SOURCE_DIR}/LICENSE licence)
string(FIND "${copyright}" "${licence}" licence_at)
if(NOT licence_at EQUAL 0)
  message(FATAL_ERROR "/usr/${DOCDIR}/copyright does not open with LICENSE:\n${copyright}")
endif()
if(NOT copyright MATCHES "\nCopyright \\(C\\) 1993 by Sun Microsystems, Inc\\. All rights reserved\\.\n" OR
   NOT copyright MATCHES "Permission to use, copy, modify, and distribute this[ \n]+software is freely granted, provided that this notice[ \n]+is preserved\\."
   OR NOT copyright MATCHES "libm/math/s_sin\\.c")
  message(FATAL_ERROR "/usr/${DOCDIR}/copyright lacks the notice of the sine code from newlib:\n${copyright}")
endif()

# The tarball holds the same tree under its own top folder, with the same licence as
# LICENSE; the frei0r plug-ins and their Kdenlive descriptions in it too.
run(${CPACK} -G TGZ --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/tarball)
file(GLOB tarballs ${WORK_DIR}/tarball/*.tar.gz)
list(LENGTH tarballs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} tarballs in ${WORK_DIR}/tarball, not 1")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/tarball/unpacked)
run(${CMAKE_COMMAND} -E chdir ${WORK_DIR}/tarball/unpacked ${CMAKE_COMMAND} -E tar xf ${tarballs})
file(GLOB tarball_licence ${WORK_DIR}/tarball/unpacked/*/${DOCDIR}/LICENSE)
if(NOT tarball_licence)
  message(FATAL_ERROR "the tarball holds no ${DOCDIR}/LICENSE")
endif()
file(READ ${tarball_licence} tarball_licence_text)
if(NOT tarball_licence_text STREQUAL copyright)
  message(FATAL_ERROR "the tarball's ${DOCDIR}/LICENSE is not the Debian package's copyright file:\n${tarball_licence_text}")
endif()
if(FREI0RDIR)
  run(${CMAKE_COMMAND} -E tar tf ${tarballs})
  foreach(plugin ${effects})
    set(carried ${FREI0RDIR}/segue_${plugin}.so)
    if(KDENLIVEDIR)
      list(APPEND carried ${KDENLIVEDIR}/segue_${plugin}.xml)
    endif()
    foreach(file ${carried})
      string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${file}")
      if(NOT run_output MATCHES "/${pattern}\n")
        message(FATAL_ERROR "the tarball holds no ${file}:\n${run_output}")
      endif()
    endforeach()
  endforeach()
endif()
file(REMOVE_RECURSE ${WORK_DIR})
