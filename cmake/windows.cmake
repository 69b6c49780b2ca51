# The Windows build (cross-built with cmake/mingw-w64.cmake; libraries from scripts/windows/deps).
# Included from the top CMakeLists once Qt and the libraries are found.

if(NOT LUMIVANE_WINDOWS_DEPS)
    message(FATAL_ERROR "LUMIVANE_WINDOWS_DEPS is not set: configure with "
                        "-DLUMIVANE_WINDOWS_DEPS=$(scripts/windows/deps --print-prefix)")
endif()

# Hardening with MinGW's own means: the stack protector and the checked string functions (both
# need libssp, which ships beside the programs), address-space randomisation and no-execute data.
if(LUMIVANE_HARDENING)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS "-O2 -D_FORTIFY_SOURCE=2 -fstack-protector-strong")
    set(CMAKE_REQUIRED_LINK_OPTIONS -fstack-protector-strong)
    check_cxx_source_compiles("#include <cstring>
        int main(int argc, char **argv) { char b[8]; std::strcpy(b, argc > 9 ? argv[1] : \"\"); return b[0]; }"
                              LUMIVANE_MINGW_HARDENING_LINKS)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(LUMIVANE_MINGW_HARDENING_LINKS)
        add_compile_options(-fstack-protector-strong $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
        add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
    else()
        message(WARNING "MinGW's stack protector does not link here: building without hardening flags")
    endif()
endif()

# Every executable lands in one folder beside the DLLs it needs and Qt's plugins, so the programs
# and the tests start from the build tree as they would from the installed folder.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# What the programs load at run time: the MinGW runtime, Qt, the libraries of the prefix, and Qt's
# platform plugins (windows for the window, offscreen for the tests) and styles.
set(LUMIVANE_QT_DIR ${LUMIVANE_WINDOWS_DEPS}/qt)
set(_runtime)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libssp-0.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE _path
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${_path}")
        find_file(_path ${dll} PATHS /usr/x86_64-w64-mingw32/lib NO_CACHE NO_CMAKE_FIND_ROOT_PATH)
    endif()
    if(NOT EXISTS "${_path}")
        message(FATAL_ERROR "MinGW's ${dll} not found")
    endif()
    list(APPEND _runtime ${_path})
endforeach()
foreach(module Core Gui Widgets Test)
    list(APPEND _runtime ${LUMIVANE_QT_DIR}/bin/Qt6${module}.dll)
endforeach()
file(GLOB _prefix_dlls ${LUMIVANE_WINDOWS_DEPS}/bin/*.dll)
list(APPEND _runtime ${_prefix_dlls})
file(GLOB _platforms ${LUMIVANE_QT_DIR}/plugins/platforms/q*.dll)
file(GLOB _styles ${LUMIVANE_QT_DIR}/plugins/styles/q*.dll)
set(LUMIVANE_WINDOWS_RUNTIME ${_runtime})
set(LUMIVANE_WINDOWS_PLATFORMS ${_platforms})
set(LUMIVANE_WINDOWS_STYLES ${_styles})

# Qt's own texts in Russian (the standard buttons, the file dialogs): the catalogue Debian's
# qt6-translations-l10n has for this Qt, in translations/ beside the programs. Qt takes the folder
# that holds its DLLs' folder for its prefix unless told otherwise; qt.conf makes it the programs'
# own folder, so the build tree and the installed folder find their catalogue alike.
find_file(LUMIVANE_QTBASE_RU qtbase_ru.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT LUMIVANE_QTBASE_RU)
    message(FATAL_ERROR "Qt's Russian texts (qtbase_ru.qm) not found: install qt6-translations-l10n")
endif()
set(LUMIVANE_WINDOWS_QT_CONF ${CMAKE_BINARY_DIR}/generated/qt.conf)
file(WRITE ${LUMIVANE_WINDOWS_QT_CONF} "[Paths]\nPrefix = .\n")

file(MAKE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/platforms ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/styles
     ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/translations)
file(COPY ${LUMIVANE_WINDOWS_QT_CONF} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
file(COPY ${LUMIVANE_QTBASE_RU} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/translations)
file(COPY ${LUMIVANE_WINDOWS_RUNTIME} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
file(COPY ${LUMIVANE_WINDOWS_PLATFORMS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/platforms)
file(COPY ${LUMIVANE_WINDOWS_STYLES} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/styles)
