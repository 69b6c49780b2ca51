#include "protocol/text_exchange.h"
#include "sim/virtual_d2xx.h"

#include <cstdio>

// Until the window exists: ask the virtual unit for its firmware version, as the settings read
// does first, and print the reply.
int main() {
    RealClock clock;
    VirtualD2xx driver(clock);
    driver.addDevice("Quorvatex", "12345").firmwareVersion = "1.02";

    DeviceLink link(driver, clock);
    LinkGuard guard(link);
    if (!link.Open()) {
        std::fprintf(stderr, "Cannot open the virtual unit\n");
        return 1;
    }
    const StepResult version =
        RunTextStep(link, TextCommand::format("FL_READ_VERSION$"), ReplyShape::fixedText(9));
    if (!version.accepted()) {
        std::fprintf(stderr, "No version reply after %d attempts\n", version.attempts);
        return 1;
    }
    std::printf("FL_READ_VERSION$ -> %s\n", version.reply.constData());
    return 0;
}
