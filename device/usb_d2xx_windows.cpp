#include "device/usb_d2xx.h"

#include "device/ftd2xx_dll_windows.h"

std::unique_ptr<D2xx> MakeUsbD2xx(Clock &) {
    // FTDI's FT_Read waits for its bytes itself, on the time-outs the link sets.
    return std::make_unique<Ftd2xxDll>();
}
