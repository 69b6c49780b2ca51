#include "device/usb_d2xx.h"

#include "device/ftdi_d2xx_linux.h"

std::unique_ptr<D2xx> MakeUsbD2xx(Clock &clock) {
    return std::make_unique<FtdiD2xx>(clock);
}
