#include "device/ftdi_d2xx.h"
#include "version.h"

#include <cstdint>
#include <cstdio>

// Until the window exists: list the FTDI bridges attached to this machine.
int main() {
    RealClock clock;
    FtdiD2xx driver(clock);
    DWORD count = 0;
    if (driver.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK) {
        std::fprintf(stderr,
                     "Cannot list FTDI devices (see the warning above; is the udev rule installed?)\n");
        return 1;
    }
    std::printf("Lumivane %d.%d.%d\n", lumivane::VersionMajor, lumivane::VersionMinor,
                lumivane::VersionRelease);
    std::printf("%u FTDI device(s)\n", static_cast<unsigned>(count));
    for (DWORD i = 0; i < count; ++i) {
        char description[FT_LIST_STRING_SIZE] = {};
        char serial[FT_LIST_STRING_SIZE] = {};
        void *index = reinterpret_cast<void *>(static_cast<std::uintptr_t>(i));
        driver.FT_ListDevices(index, description, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION);
        driver.FT_ListDevices(index, serial, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER);
        std::printf("%u: \"%s\" serial \"%s\"\n", static_cast<unsigned>(i), description, serial);
    }
    return 0;
}
