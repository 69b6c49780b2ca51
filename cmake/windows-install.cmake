# Installing on Windows: one folder with the programs, the DLLs they load, Qt's plugins and the
# catalogues, as the installer (packaging/windows/lumivane.nsi) lays it out. Included from the top
# CMakeLists after every folder.
foreach(program lumivane lumivane-demo lumivane-cli)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION .)
    endif()
endforeach()
# Qt's test library serves the tests only.
set(_shipped ${LUMIVANE_WINDOWS_RUNTIME})
list(FILTER _shipped EXCLUDE REGEX "/Qt6Test\\.dll$")
install(FILES ${_shipped} DESTINATION .)
set(_platforms ${LUMIVANE_WINDOWS_PLATFORMS})
list(FILTER _platforms INCLUDE REGEX "/qwindows\\.dll$")
install(FILES ${_platforms} DESTINATION platforms)
install(FILES ${LUMIVANE_WINDOWS_STYLES} DESTINATION styles)
# qt.conf makes the programs' folder Qt's prefix: Qt's Russian texts (the standard buttons and
# dialogs) are found in translations\ beside them, where the program's own English catalogue goes
# too (translations/), and Qt's English catalogue beside them.
install(FILES ${LUMIVANE_WINDOWS_QT_CONF} DESTINATION .)
install(FILES ${LUMIVANE_QTBASE_RU} DESTINATION translations)
get_filename_component(_qt_catalogues ${LUMIVANE_QTBASE_RU} DIRECTORY)
if(EXISTS ${_qt_catalogues}/qtbase_en.qm)
    install(FILES ${_qt_catalogues}/qtbase_en.qm DESTINATION translations)
endif()

# The family the form is laid out in, which Windows lacks; the programs add it at start
# (app/font_configuration_windows.cpp). Debian's fonts-dejavu-core, with its licence.
find_path(LUMIVANE_DEJAVU_FONTS DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH)
if(NOT LUMIVANE_DEJAVU_FONTS OR NOT EXISTS /usr/share/doc/fonts-dejavu-core/copyright)
    message(FATAL_ERROR "DejaVu Sans not found (Debian: fonts-dejavu-core)")
endif()
install(FILES ${LUMIVANE_DEJAVU_FONTS}/DejaVuSans.ttf ${LUMIVANE_DEJAVU_FONTS}/DejaVuSans-Bold.ttf DESTINATION fonts)
install(FILES /usr/share/doc/fonts-dejavu-core/copyright DESTINATION fonts RENAME DejaVu-LICENSE.txt)
