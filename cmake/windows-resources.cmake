# The version resource and the icon of every Windows program (packaging/windows/version.rc.in),
# made from the project's version, so that Explorer, the installer and the window's title agree.
# Included from the top CMakeLists after every folder, so the programs are known.
enable_language(RC)

set(LUMIVANE_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/lumivane.ico)
# What Explorer and the task manager show for each program.
set(_descriptions
    "lumivane|Lumivane: настройка WiFi-модели автомобильного трекера через USB"
    "lumivane-demo|Lumivane: окно программы на встроенном виртуальном трекере"
    "lumivane-cli|Lumivane: чтение, запись и учёт трекеров из командной строки")
foreach(entry ${_descriptions})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 LUMIVANE_RC_PROGRAM)
    list(GET entry 1 LUMIVANE_RC_DESCRIPTION)
    if(TARGET ${LUMIVANE_RC_PROGRAM})
        set(_rc ${CMAKE_BINARY_DIR}/generated/${LUMIVANE_RC_PROGRAM}.rc)
        configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${_rc} @ONLY)
        target_sources(${LUMIVANE_RC_PROGRAM} PRIVATE ${_rc})
    endif()
endforeach()
# The window's tests read the resource the way the program does, so they carry one too.
if(TARGET tests_ui)
    set(LUMIVANE_RC_PROGRAM tests_ui)
    set(LUMIVANE_RC_DESCRIPTION "Lumivane: проверки окна")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in
                   ${CMAKE_BINARY_DIR}/generated/tests_ui.rc @ONLY)
    target_sources(tests_ui PRIVATE ${CMAKE_BINARY_DIR}/generated/tests_ui.rc)
endif()
