// Lumivane on real units: FTDI bridges through the system's driver (libftdi1, or ftd2xx.dll on Windows).
#include "app/core_dumps.h"
#include "app/entry.h"
#include "device/doctor.h"
#include "device/usb_d2xx.h"

int main(int argc, char **argv) {
    SuppressCoreDumps();
    LumivaneApplication app(argc, argv);
    RealClock clock;
    const std::unique_ptr<D2xx> driver = MakeUsbD2xx(clock);
    TMainForm::Options options;
    options.executablePath = QCoreApplication::applicationFilePath();
    options.doctor = DiagnoseBridges;
    return RunProgram(app, *driver, clock, std::move(options));
}
