# What `cmake --install` puts beside the libraries, plug-ins and tool that their own
# folders install: the headers, the host contract, the licence, a pkg-config file and a
# CMake package; then the packages CPack makes of the installed tree.
include(CMakePackageConfigHelpers)

install(FILES ${PROJECT_SOURCE_DIR}/include/segue/segue.h ${PROJECT_SOURCE_DIR}/include/segue/cgeffect.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/segue)

# The host contract, docs/host-contract.md, as it stands.
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/host-contract.md DESTINATION .)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/docs/host-contract.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The licence every package carries: LICENSE, then the notice of the sine, cosine and
# tangent code that everything here is built with, as common/CMakeLists.txt reads it from
# the newlib sources this build compiles. It is installed beside the host contract as
# LICENSE; the Debian package holds it as /usr/share/doc/segue/copyright, where Debian
# looks (cmake/debian_copyright.cmake), and the npm package takes it as its LICENSE
# (scripts/build-web.sh).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE segue_licence)
list(JOIN SEGUE_FDLIBM_FILES "\n    newlib/" segue_fdlibm_files)
file(WRITE ${PROJECT_BINARY_DIR}/LICENSE "${segue_licence}
Third-party code
----------------

The sine, cosine and tangent that libsegue, the plug-ins, the frei0r plug-ins, the
segue tool and the WebAssembly modules compute with are compiled from these files of
newlib's sources (${SEGUE_NEWLIB_ARCHIVE_NAME}):

    newlib/${segue_fdlibm_files}

Each carries this notice:

${SEGUE_FDLIBM_NOTICE}
")
if(WIN32)
  install(FILES ${PROJECT_BINARY_DIR}/LICENSE DESTINATION .)
else()
  install(FILES ${PROJECT_BINARY_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# segue.pc, relocatable: its prefix is found from its own folder. A static link needs the
# C++ runtime besides what a C program links anyway (Libs.private).
cmake_path(RELATIVE_PATH CMAKE_INSTALL_PREFIX BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig
           OUTPUT_VARIABLE segue_pc_prefix_from_pcfiledir)
string(REGEX REPLACE "/$" "" segue_pc_prefix_from_pcfiledir "${segue_pc_prefix_from_pcfiledir}")
list(TRANSFORM SEGUE_CXX_RUNTIME_LIBRARIES PREPEND -l OUTPUT_VARIABLE segue_pc_private_libs)
list(JOIN segue_pc_private_libs " " segue_pc_private_libs)
configure_file(${PROJECT_SOURCE_DIR}/cmake/segue.pc.in ${PROJECT_BINARY_DIR}/segue.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/segue.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# find_package(Segue): the exported libraries and a version file that accepts any
# version of the same major number.
set(segue_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Segue)
install(EXPORT SegueTargets NAMESPACE Segue:: DESTINATION ${segue_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/SegueConfig.cmake.in ${PROJECT_BINARY_DIR}/SegueConfig.cmake
                              INSTALL_DESTINATION ${segue_cmake_dir} PATH_VARS SEGUE_INSTALL_PLUGINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/SegueConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/SegueConfig.cmake ${PROJECT_BINARY_DIR}/SegueConfigVersion.cmake
        DESTINATION ${segue_cmake_dir})

# The packages: a Debian package and a tarball here, a zip for a Windows build, named as
# the hand-packed zips were (segue-plugins-win32.zip, segue-plugins-win64.zip).
set(CPACK_PACKAGE_NAME segue)
set(CPACK_PACKAGE_VENDOR "The Segue developers")
set(CPACK_PACKAGE_CONTACT "Segue developers <segue@invalid>" CACHE STRING "The packages' maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Picture transitions: libsegue, the CGEffect plug-ins and the segue tool")
list(JOIN SEGUE_EFFECTS ", " segue_effect_names)
set(CPACK_PACKAGE_DESCRIPTION
    "Picture transitions (${segue_effect_names}), drawn
bit-exactly into 16-bit RGB565 or 32-bit pictures: libsegue, a C library that
draws a transition's frames into buffers of your own (shared and static, with
its header, a pkg-config file and a CMake package); the plug-ins, each
exporting CGEffect for picture-viewer hosts; and segue, the command-line host
that previews, plays and renders them.")
# Hosts need only the export tables; the symbols are for debugging.
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(segue_windows_architecture win64)
  else()
    set(segue_windows_architecture win32)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME segue-plugins-${segue_windows_architecture})
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Other packages' binaries may link libsegue.so.0: the package says which version
  # provides it.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  # The licence, installed as LICENSE, becomes the Debian package's copyright file.
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_copyright.cmake)
  set(CPACK_SEGUE_DOCDIR ${CMAKE_INSTALL_DOCDIR})
endif()
include(CPack)
