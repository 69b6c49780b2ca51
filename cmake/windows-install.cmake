# Installing on Windows: one folder with the programs, the DLLs they load and Qt's plugins, as the
# installer lays it out. Included from the top CMakeLists after every folder.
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
install(FILES ${LUMIVANE_WINDOWS_QT_CONF} DESTINATION .)
install(FILES ${LUMIVANE_QTBASE_RU} DESTINATION translations)
