# What `cmake --install` puts where, in the layout of a Debian system (GNUInstallDirs):
# plonkworthy in games/ (Debian puts games in /usr/games), mxm in bin/, their manuals, the desktop
# entry, the icons (tools/icon), the documents, and the web page when build-web/ holds one.
# Nothing installed refers back to the source or build tree.
include(GNUInstallDirs)

set(PLONK_INSTALL_GAMESDIR games CACHE STRING "Where plonkworthy is installed, under the prefix")
set(PLONK_WEB_PAGE_DIR ${PROJECT_SOURCE_DIR}/build-web/page
    CACHE PATH "The built web page (scripts/web-build.sh); installed when it holds an index.html")
set(PLONK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/plonkworthy)
find_program(PLONK_GZIP gzip REQUIRED)

install(TARGETS plonkworthy RUNTIME DESTINATION ${PLONK_INSTALL_GAMESDIR})

# The manuals and the change log, compressed as Debian keeps them (-n: no name or time inside,
# so the same bytes on every build).
set(PLONK_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
set(PLONK_COMPRESSED)
foreach(page plonkworthy.6 mxm.1)
  configure_file(packaging/${page}.in ${PLONK_PACKAGING_OUT}/${page} @ONLY)
endforeach()
configure_file(packaging/changelog ${PLONK_PACKAGING_OUT}/changelog COPYONLY)
foreach(file plonkworthy.6 mxm.1 changelog)
  add_custom_command(OUTPUT ${PLONK_PACKAGING_OUT}/${file}.gz
    COMMAND ${PLONK_GZIP} -9nf -k ${PLONK_PACKAGING_OUT}/${file}
    DEPENDS ${PLONK_PACKAGING_OUT}/${file}
    COMMENT "Compressing ${file}")
  list(APPEND PLONK_COMPRESSED ${PLONK_PACKAGING_OUT}/${file}.gz)
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${PLONK_COMPRESSED})
install(FILES ${PLONK_PACKAGING_OUT}/plonkworthy.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PLONK_PACKAGING_OUT}/mxm.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PLONK_PACKAGING_OUT}/changelog.gz DESTINATION ${PLONK_DOC_DIR})

# The licence as Debian's machine-readable copyright file, from LICENSE (the licence's lines
# indented by one space, an empty line written " ."), and the licence of the built-in module's
# sampled instruments from LICENSE.samples (its text from the permission notice on).
function(plonk_copyright_text file variable)
  file(READ ${file} text)
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
plonk_copyright_text(LICENSE PLONK_LICENSE_TEXT)
file(READ LICENSE.samples PLONK_SAMPLES_LICENSE)
string(FIND "${PLONK_SAMPLES_LICENSE}" "Permission is hereby" PLONK_PERMISSION_AT)
string(SUBSTRING "${PLONK_SAMPLES_LICENSE}" ${PLONK_PERMISSION_AT} -1 PLONK_SAMPLES_LICENSE)
file(WRITE ${PLONK_PACKAGING_OUT}/samples-permission.txt "${PLONK_SAMPLES_LICENSE}")
plonk_copyright_text(${PLONK_PACKAGING_OUT}/samples-permission.txt PLONK_SAMPLES_LICENSE_TEXT)
file(CONFIGURE OUTPUT ${PLONK_PACKAGING_OUT}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Plonkworthy

Files: *
Copyright: 2026 the Plonkworthy developers
License: Expat
 ${PLONK_LICENSE_TEXT}

Files: src/data/music_module.cpp
Copyright: 2026 the Plonkworthy developers
           2000-2002, 2008 Frank Wen (the Fluid R3 General MIDI SoundFont's samples)
License: Expat
 ${PLONK_SAMPLES_LICENSE_TEXT}
")
install(FILES ${PLONK_PACKAGING_OUT}/copyright README.md DESTINATION ${PLONK_DOC_DIR})
install(FILES docs/music.md DESTINATION ${PLONK_DOC_DIR}/docs)  # linked from the README

install(FILES packaging/plonkworthy.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The web page is built separately (emscripten, build-web/); it comes along when it is there.
install(CODE "
  if(EXISTS \"${PLONK_WEB_PAGE_DIR}/index.html\")
    file(INSTALL \"${PLONK_WEB_PAGE_DIR}/\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/plonkworthy/web\"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()")

# What lintian would warn about on purpose (the reason is in the file).
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME plonkworthy)
