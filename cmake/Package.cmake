# What `cmake --install` puts in place, and the Debian package `cpack -G DEB` makes of it.
include(GNUInstallDirs)

set(TESVIRK_MAINTAINER "Tesvirk maintainers <maintainers@users.noreply.c-seed-495b2f17.example>"
    CACHE STRING "Maintainer named in the Debian package")
set(TESVIRK_DEBIAN_RELEASE 1 CACHE STRING "Debian revision of the package")
set(tesvirk_docdir ${CMAKE_INSTALL_DATADIR}/doc/tesvirk)

# Debian wants manual pages and changelogs compressed with gzip -9n, so that the bytes do
# not change with the build's time.
function(tesvirk_gzip source output)
  string(REGEX REPLACE "\\.gz$" "" plain ${output})
  get_filename_component(name ${output} NAME)
  string(MAKE_C_IDENTIFIER "gz_${name}" target)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND gzip -9nf ${plain}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

# Installs a manual page (its section from its name, as in tesvirk.1) compressed.
function(tesvirk_install_man page)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\.([1-9])$" "\\1" section ${name})
  set(output ${CMAKE_BINARY_DIR}/man/${name}.gz)
  tesvirk_gzip(${CMAKE_CURRENT_SOURCE_DIR}/${page} ${output})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

install(TARGETS tesvirk tesvirk-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
tesvirk_install_man(doc/tesvirk.1)
tesvirk_install_man(doc/tesvirk-tool.1)
install(FILES src/ui/res/tesvirk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Raw fonts and Unifont hex have no type in the shared MIME database; this names them so
# that the desktop entry can claim them.
install(FILES src/ui/res/tesvirk-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME tesvirk.xml)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES src/ui/res/icons/${size}x${size}/apps/tesvirk.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

set(changelog_gz ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz)
tesvirk_gzip(${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog ${changelog_gz})
install(FILES packaging/copyright ${changelog_gz} DESTINATION ${tesvirk_docdir})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME tesvirk)

# lintian compares the package's version with the changelog's newest entry.
set(package_version ${PROJECT_VERSION}-${TESVIRK_DEBIAN_RELEASE})
file(STRINGS packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^tesvirk \\(${package_version}\\) ")
  message(WARNING "packaging/changelog does not start with version ${package_version}: "
                  "add an entry for it before making a package")
endif()

set(CPACK_PACKAGE_NAME tesvirk)
set(CPACK_PACKAGE_VENDOR "Tesvirk maintainers")
set(CPACK_PACKAGE_CONTACT "${TESVIRK_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TESVIRK_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESVIRK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the library scan cannot see: the Korean font of the window, Qt's Korean strings for its
# stock dialogs, and the platform plugins without which no Qt window opens.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-nanum, qt6-translations-l10n, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "viewer and converter for raw 8x16 and 16x16 bitmap fonts
Tesvirk shows every glyph of a raw bitmap font on one sheet, zoomed from 1x to
8x: the headerless glyph arrays of DOS-era VGA and Hangul fonts, 8x16 or 16x16
pixels a glyph, up to fonts of a whole Unicode plane. Glyphs can be stamped
over each other in a preview, which is how Hangul syllables are put together
from their jamo. The window's text is Korean.

The command tesvirk-tool reports what a font file holds, converts fonts
between raw, PSF, BDF and Unifont hex, and draws them as PNG charts, for use
in scripts.")
include(CPack)
