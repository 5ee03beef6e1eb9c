# Run by CPack once it has staged a package's tree (CPACK_PRE_BUILD_SCRIPTS), for every
# package it makes. Debian looks for a package's licence in /usr/share/doc/PACKAGE/copyright
# and wants no other licence file beside it: in the Debian package the installed LICENSE
# takes that name. The tarball keeps LICENSE.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(segue_staged_docdir ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_SEGUE_DOCDIR})
  file(RENAME ${segue_staged_docdir}/LICENSE ${segue_staged_docdir}/copyright)
endif()
