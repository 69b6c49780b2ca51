#include "cli/station_feed.h"
#include "cli/unit_bench.h"
#include "device/clock.h"
#include "device/usb_d2xx.h"

#include <optional>

namespace {

class UsbBench final : public Bench {
public:
    explicit UsbBench(StopSignals *stop) : Bench(stop), driver_(MakeUsbD2xx(clock_)) {
        if (stop)
            feed_.emplace(*stop);
    }
    D2xx &driver() override { return *driver_; }
    Clock &clock() override { return clock_; }
    UnitFeed *feed() override { return feed_ ? &*feed_ : nullptr; }

private:
    RealClock clock_;
    std::unique_ptr<D2xx> driver_;
    std::optional<UsbFeed> feed_;
};

} // namespace

std::unique_ptr<Bench> OpenUsbBench(StopSignals *stop) {
    return std::make_unique<UsbBench>(stop);
}
