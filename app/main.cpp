// Lumivane on real units: FTDI bridges through libftdi1.
#include "app/entry.h"
#include "device/doctor.h"
#include "device/ftdi_d2xx.h"
#include "app/core_dumps.h"

int main(int argc, char **argv) {
    SuppressCoreDumps();
    LumivaneApplication app(argc, argv);
    RealClock clock;
    FtdiD2xx driver(clock);
    TMainForm::Options options;
    options.executablePath = QCoreApplication::applicationFilePath();
    options.doctor = [] { return Diagnose(ProbeBridges()); };
    return RunProgram(app, driver, clock, std::move(options));
}
