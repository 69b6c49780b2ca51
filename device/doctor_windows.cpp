#include "device/doctor.h"

#include "device/driver_doctor.h"
#include "device/ftd2xx_dll_windows.h"

Diagnosis DiagnoseBridges() {
    // The library the program uses, looked for the same way and in the same places.
    Ftd2xxDll driver;
    return DiagnoseDriver(ProbeDriver(driver, driver.library()));
}
