// A build without the virtual unit (LUMIVANE_CLI_VIRTUAL off): --virtual has nothing behind it.
#include "cli/unit_bench.h"

std::unique_ptr<Bench> OpenVirtualBench(const Options &, StopSignals *) {
    return nullptr;
}
