# Read by cpack before it packs. The program names its documentation by the
# prefix it was configured for (the links in its SARIF reports), and a
# Debian package installs under /usr, so a package of a build configured for
# another prefix would point its users at files it does not hold.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR
          "a Debian package installs under /usr, and this build was configured for "
          "${CPACK_PACKAGING_INSTALL_PREFIX}: configure it with -DCMAKE_INSTALL_PREFIX=/usr")
endif()
