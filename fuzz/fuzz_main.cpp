// One libFuzzer executable per target; LUMIVANE_FUZZ_TARGET names the target it runs.
#include "fuzz/targets/fuzz_targets.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const FuzzTarget *target = [] {
        const FuzzTarget *found = FindFuzzTarget(LUMIVANE_FUZZ_TARGET);
        if (!found) {
            std::fprintf(stderr, "no fuzz target %s\n", LUMIVANE_FUZZ_TARGET);
            std::abort();
        }
        return found;
    }();
    return target->entry(data, size);
}
