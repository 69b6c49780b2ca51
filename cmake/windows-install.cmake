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
# Qt's own texts (the standard buttons and dialogs) in Russian, and its English catalogue for the
# program's English, in translations\ beside Qt's DLLs, where Qt looks for them when its DLLs lie
# beside the programs. The catalogues hold no code, so Debian's (qt6-translations-l10n, the same Qt
# release) serve the Windows build as they are.
find_path(LUMIVANE_QT_CATALOGUES qtbase_ru.qm PATHS /usr/share/qt6/translations NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH)
if(NOT LUMIVANE_QT_CATALOGUES)
    message(FATAL_ERROR "Qt's qtbase_ru.qm not found (Debian: qt6-translations-l10n)")
endif()
install(FILES ${LUMIVANE_QT_CATALOGUES}/qtbase_ru.qm DESTINATION translations)
if(EXISTS ${LUMIVANE_QT_CATALOGUES}/qtbase_en.qm)
    install(FILES ${LUMIVANE_QT_CATALOGUES}/qtbase_en.qm DESTINATION translations)
endif()
# The program's own English catalogue goes to the same folder by the rule beside it (translations/).

# The family the form is laid out in, which Windows lacks; the programs add it at start
# (app/font_configuration_windows.cpp). Debian's fonts-dejavu-core, with its licence.
find_path(LUMIVANE_DEJAVU_FONTS DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH)
if(NOT LUMIVANE_DEJAVU_FONTS OR NOT EXISTS /usr/share/doc/fonts-dejavu-core/copyright)
    message(FATAL_ERROR "DejaVu Sans not found (Debian: fonts-dejavu-core)")
endif()
install(FILES ${LUMIVANE_DEJAVU_FONTS}/DejaVuSans.ttf ${LUMIVANE_DEJAVU_FONTS}/DejaVuSans-Bold.ttf DESTINATION fonts)
install(FILES /usr/share/doc/fonts-dejavu-core/copyright DESTINATION fonts RENAME DejaVu-LICENSE.txt)
