#include "app/core_dumps.h"

#include <windows.h>

// kernel32's, as the Windows error reporting reference gives it (MinGW's werapi.h does not
// compile on its own).
extern "C" HRESULT WINAPI WerSetFlags(DWORD flags);

namespace {

constexpr DWORD WerNoHeap = 0x00000001; // WER_FAULT_REPORTING_FLAG_NOHEAP

// A crash ends the process at once, with the code Windows would give it, before Windows Error
// Reporting takes a dump of its memory or a dialog waits for someone to close it.
LONG WINAPI endAtOnce(EXCEPTION_POINTERS *crash) {
    TerminateProcess(GetCurrentProcess(), crash && crash->ExceptionRecord
                                              ? crash->ExceptionRecord->ExceptionCode
                                              : EXCEPTION_NONCONTINUABLE_EXCEPTION);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

bool SuppressCoreDumps() {
    // Windows writes no core file, but its crash report is one: the process's memory, with the
    // passwords and the key in it, kept under ProgramData or sent off. No crash box either: a
    // station runs unattended and must not hang on one. A crash that bypasses the filter (a fast
    // fail) may still be reported; its report then carries no heap, where the secrets live. The
    // user's and his administrator's own error-reporting settings are left as they are.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(endAtOnce);
    return SUCCEEDED(WerSetFlags(WerNoHeap));
}
