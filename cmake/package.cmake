# cpack -G DEB (scripts/package.sh): plonkworthy_VERSION_ARCH.deb from the install rules, its
# library dependencies found by dpkg-shlibdeps, ffmpeg recommended for --record.
set(PLONK_MAINTAINER "The Plonkworthy developers <plonkworthy@example.org>"
    CACHE STRING "The package's Maintainer field")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plonkworthy)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Plonkworthy developers")
set(CPACK_PACKAGE_CONTACT ${PLONK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "1990s demo-scene intro rebuilt, with tracker music tools")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)  # Debian ships binaries stripped

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # plonkworthy_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PLONK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
# CPack writes the summary as the synopsis line; this is the extended description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Plonkworthy by Grimwater, a 320x200, 256-colour intro of 47 scenes (warps,
tunnels, fire, lettering and a morphing 3D object) timed to its music on an
emulated Gravis UltraSound, rebuilt as a program for today's machines.
.
It plays in a window with sound, or headless on a virtual clock: bit-exact
frame logs, PNG frames, the sound as WAV and, with ffmpeg, the show as a
video. The mxm tool inspects, checks, converts and renders modules in the
intro's MXM format and FastTracker II's XM format.")
include(CPack)
