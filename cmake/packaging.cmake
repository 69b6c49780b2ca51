# Installing and the Debian package (`cpack -G DEB`, run by scripts/package).
#
# Included from the top CMakeLists after every folder, so the executables that exist are known.
# Paths are relative to the prefix; the package installs under /usr.

include(GNUInstallDirs)

set(LUMIVANE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# Every program the project builds goes to /usr/bin; the command-line twin joins once it exists.
foreach(program lumivane lumivane-demo lumivane-cli)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

# udev reads packaged rules from /usr/lib/udev/rules.d whatever the prefix of the build.
install(FILES ${LUMIVANE_PACKAGING_DIR}/udev/60-lumivane-ftdi.rules DESTINATION lib/udev/rules.d)
install(FILES ${LUMIVANE_PACKAGING_DIR}/desktop/lumivane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${LUMIVANE_PACKAGING_DIR}/metainfo/example.quorvetex.lumivane.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${LUMIVANE_PACKAGING_DIR}/icons/lumivane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The 128 px icon is rendered from the drawing at build time, so the two never disagree.
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
    set(_icon_png ${CMAKE_BINARY_DIR}/packaging/lumivane-128.png)
    add_custom_command(
        OUTPUT ${_icon_png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
        COMMAND ${RSVG_CONVERT} --width 128 --height 128 --output ${_icon_png}
                ${LUMIVANE_PACKAGING_DIR}/icons/lumivane.svg
        DEPENDS ${LUMIVANE_PACKAGING_DIR}/icons/lumivane.svg
        COMMENT "Rendering the 128 px icon"
        VERBATIM)
    add_custom_target(lumivane_icon ALL DEPENDS ${_icon_png})
    install(FILES ${_icon_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
            RENAME lumivane.png)
else()
    message(WARNING "rsvg-convert not found (Debian: librsvg2-bin): the package will lack its 128 px icon")
endif()

# Debian wants the copyright and a compressed changelog in the package's doc folder (changelog.gz:
# the version has no Debian revision, so the package is native); gzip -n keeps the archive free of
# a time stamp, so two builds of one version give the same file.
find_program(GZIP gzip REQUIRED)
set(_changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
    OUTPUT ${_changelog_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND sh -c "${GZIP} -9nc '${LUMIVANE_PACKAGING_DIR}/debian/changelog' > '${_changelog_gz}'"
    DEPENDS ${LUMIVANE_PACKAGING_DIR}/debian/changelog
    VERBATIM)
add_custom_target(lumivane_changelog ALL DEPENDS ${_changelog_gz})
install(FILES ${LUMIVANE_PACKAGING_DIR}/debian/copyright ${LUMIVANE_PACKAGING_DIR}/debian/README.Debian
              ${_changelog_gz} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumivane)

# A manual page for each program, written by hand in packaging/man and compressed as Debian wants
# (gzip -9n: no name, no time stamp).
foreach(program lumivane lumivane-demo lumivane-cli)
    if(TARGET ${program})
        set(_page ${LUMIVANE_PACKAGING_DIR}/man/${program}.1)
        set(_page_gz ${CMAKE_BINARY_DIR}/packaging/man/${program}.1.gz)
        add_custom_command(
            OUTPUT ${_page_gz}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/man
            COMMAND sh -c "${GZIP} -9nc '${_page}' > '${_page_gz}'"
            DEPENDS ${_page}
            VERBATIM)
        add_custom_target(lumivane_man_${program} ALL DEPENDS ${_page_gz})
        install(FILES ${_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumivane)
set(CPACK_PACKAGE_VENDOR Quorvetex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvetex <support@quorvetex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator for the WiFi model of a vehicle tracking unit")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumivane configures the WiFi model of a vehicle tracking unit over USB
(FTDI bridge). It recognises a plugged-in unit, reads its settings into one
window, checks and writes edited settings back, gives the unit its MAC
address and records every configured unit in a device database file.
A udev rule gives the logged-in user access to the bridge and keeps
ModemManager away from it. lumivane-demo runs the same window on a built-in
virtual unit.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# Directories 0755 whatever the umask of the machine that builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries' own dependencies leave as recommendations, the programs need: without the xcb
# platform plugin the window aborts at start, without Qt's catalogue its dialogs speak English.
# CPack adds the computed library dependencies to these.
# libpq5 is opened only when a registry on a server is used, so the computed dependencies miss it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, libpq5")
# The rule needs udev to take effect; without it the program still runs as root.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS udev)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${LUMIVANE_PACKAGING_DIR}/debian/postinst
                                       ${LUMIVANE_PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
