#include "app/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

bool SuppressCoreDumps() {
    // The limit stops a core file; not dumpable also stops the crash handlers a core pattern pipes
    // into (systemd-coredump) and other programs of the user reading the memory through /proc.
    const rlimit none{0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && undumpable;
}
