# Cross-compiling for Windows x64 with Debian's MinGW-w64 (the posix thread model: std::thread and
# std::mutex need it). The libraries built by scripts/windows/deps sit in one prefix; pass it as
# LUMIVANE_WINDOWS_DEPS (or in the environment) so that Qt, libsodium, libpq and GoogleTest are
# found there and nothing from the build machine's own /usr is taken by mistake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)
set(CMAKE_AR ${_triplet}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triplet}-ranlib CACHE FILEPATH "")

if(NOT LUMIVANE_WINDOWS_DEPS AND DEFINED ENV{LUMIVANE_WINDOWS_DEPS})
    set(LUMIVANE_WINDOWS_DEPS $ENV{LUMIVANE_WINDOWS_DEPS})
endif()
# try_compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LUMIVANE_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${_triplet})
if(LUMIVANE_WINDOWS_DEPS)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${LUMIVANE_WINDOWS_DEPS} ${LUMIVANE_WINDOWS_DEPS}/qt)
    list(PREPEND CMAKE_PREFIX_PATH ${LUMIVANE_WINDOWS_DEPS} ${LUMIVANE_WINDOWS_DEPS}/qt)
endif()
# Programs (moc, uic, lrelease, pkg-config) run here; libraries and headers come from the target.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks in the prefix only, and hands out paths as they are.
if(LUMIVANE_WINDOWS_DEPS)
    set(ENV{PKG_CONFIG_LIBDIR} ${LUMIVANE_WINDOWS_DEPS}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
