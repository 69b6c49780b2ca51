// ftd2xx.dll's calls as the program makes them, answered by virtual units: the units are set up
// from the file the environment names (sim/unit_description.h) at the first call.
#include "device/clock.h"
#include "sim/unit_description.h"
#include "sim/virtual_d2xx.h"

#include <QFile>
#include <mutex>
#include <windows.h>

namespace {

struct Bench {
    VirtualClock clock; // a read that comes up short costs no real time
    VirtualD2xx driver{clock};
    UnitBench setup;
    qsizetype logged = 0; // calls already in the log
    std::mutex mutex;

    Bench() {
        const QString file = qEnvironmentVariable(UnitDescriptionVariable);
        if (file.isEmpty())
            return;
        QFile description(file);
        QString why = description.open(QIODevice::ReadOnly)
                          ? ApplyUnitDescription(description.readAll(), driver, setup)
                          : description.errorString();
        if (!why.isEmpty())
            qWarning("ftd2xx stand-in: %s: %s", qPrintable(file), qPrintable(why));
    }

    // Appends the calls made since the last time to the log.
    void log() {
        const QList<QByteArray> &calls = driver.calls();
        if (setup.log.isEmpty() || logged == calls.size())
            return;
        QFile file(setup.log);
        if (file.open(QIODevice::Append))
            for (; logged < calls.size(); ++logged)
                file.write(calls[logged] + '\n');
    }
};

// Made at the first call, not while the library is being loaded.
Bench &bench() {
    static Bench instance;
    return instance;
}

template <typename Call> ULONG serve(Call call) {
    Bench &b = bench();
    std::lock_guard<std::mutex> lock(b.mutex);
    const FT_STATUS status = call(b.driver);
    b.log();
    return status;
}

} // namespace

#define STANDIN_CALL extern "C" __declspec(dllexport) ULONG WINAPI

STANDIN_CALL FT_ListDevices(PVOID arg1, PVOID arg2, DWORD flags) {
    if (flags & FT_LIST_NUMBER_ONLY) {
        if (!arg1)
            return FT_INVALID_PARAMETER;
        FT_DWORD count = 0;
        const ULONG status = serve([&](VirtualD2xx &d) { return d.FT_ListDevices(&count, arg2, flags); });
        *static_cast<DWORD *>(arg1) = count;
        return status;
    }
    return serve([&](VirtualD2xx &d) { return d.FT_ListDevices(arg1, arg2, flags); });
}

STANDIN_CALL FT_Open(int deviceNumber, PVOID *handle) {
    return serve([&](VirtualD2xx &d) { return d.FT_Open(deviceNumber, handle); });
}

STANDIN_CALL FT_OpenEx(PVOID arg1, DWORD flags, PVOID *handle) {
    return serve([&](VirtualD2xx &d) { return d.FT_OpenEx(arg1, flags, handle); });
}

STANDIN_CALL FT_SetDivisor(PVOID handle, USHORT divisor) {
    return serve([&](VirtualD2xx &d) { return d.FT_SetDivisor(handle, divisor); });
}

STANDIN_CALL FT_SetTimeouts(PVOID handle, ULONG readTimeout, ULONG writeTimeout) {
    return serve([&](VirtualD2xx &d) { return d.FT_SetTimeouts(handle, readTimeout, writeTimeout); });
}

STANDIN_CALL FT_SetDataCharacteristics(PVOID handle, UCHAR wordLength, UCHAR stopBits, UCHAR parity) {
    return serve(
        [&](VirtualD2xx &d) { return d.FT_SetDataCharacteristics(handle, wordLength, stopBits, parity); });
}

STANDIN_CALL FT_SetFlowControl(PVOID handle, USHORT flowControl, UCHAR xon, UCHAR xoff) {
    return serve([&](VirtualD2xx &d) { return d.FT_SetFlowControl(handle, flowControl, xon, xoff); });
}

STANDIN_CALL FT_SetLatencyTimer(PVOID handle, UCHAR timer) {
    return serve([&](VirtualD2xx &d) { return d.FT_SetLatencyTimer(handle, timer); });
}

STANDIN_CALL FT_Purge(PVOID handle, ULONG mask) {
    return serve([&](VirtualD2xx &d) { return d.FT_Purge(handle, mask); });
}

STANDIN_CALL FT_Write(PVOID handle, LPVOID buffer, DWORD length, LPDWORD written) {
    FT_DWORD count = 0;
    const ULONG status = serve([&](VirtualD2xx &d) { return d.FT_Write(handle, buffer, length, &count); });
    if (written)
        *written = count;
    return status;
}

STANDIN_CALL FT_Read(PVOID handle, LPVOID buffer, DWORD length, LPDWORD returned) {
    FT_DWORD count = 0;
    const ULONG status = serve([&](VirtualD2xx &d) { return d.FT_Read(handle, buffer, length, &count); });
    if (returned)
        *returned = count;
    return status;
}

#ifndef LUMIVANE_STANDIN_WITHOUT_QUEUE_STATUS
STANDIN_CALL FT_GetQueueStatus(PVOID handle, DWORD *rxBytes) {
    FT_DWORD count = 0;
    const ULONG status = serve([&](VirtualD2xx &d) { return d.FT_GetQueueStatus(handle, &count); });
    if (rxBytes)
        *rxBytes = count;
    return status;
}
#endif

STANDIN_CALL FT_ResetDevice(PVOID handle) {
    return serve([&](VirtualD2xx &d) { return d.FT_ResetDevice(handle); });
}

STANDIN_CALL FT_Close(PVOID handle) {
    return serve([&](VirtualD2xx &d) { return d.FT_Close(handle); });
}
