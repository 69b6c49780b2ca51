/*
 * Loads FTDI's driver library at run time and passes the D2xx calls on to it, so a missing driver
 * becomes a recorded state instead of a crash. The constructor tries to load and logs a warning on
 * failure; library_ keeps the outcome for the doctor, and calls_ is set only once every function
 * has been found. Listing and opening go through ready(), which tries again when no library was
 * loaded; the calls on an open handle only read calls_ and answer NoLibrary while it is null.
 * mutex_ guards library_ during those retries, and calls_ is read without it.
 */
#include "device/ftd2xx_dll_windows.h"

#include "device/driver_doctor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtGlobal>
#include <windows.h>

// The calls as FTDI's D2XX programmer's guide gives them: every one WINAPI (__stdcall), status and
// flags as ULONG / DWORD, 32 bits wide on 64-bit Windows too.
namespace {

using DllStatus = ULONG;
using DllHandle = PVOID;

using ListDevicesCall = DllStatus(WINAPI *)(PVOID arg1, PVOID arg2, DWORD flags);
using OpenCall = DllStatus(WINAPI *)(int deviceNumber, DllHandle *handle);
using OpenExCall = DllStatus(WINAPI *)(PVOID arg1, DWORD flags, DllHandle *handle);
using SetDivisorCall = DllStatus(WINAPI *)(DllHandle handle, USHORT divisor);
using SetTimeoutsCall = DllStatus(WINAPI *)(DllHandle handle, ULONG readTimeout, ULONG writeTimeout);
using SetDataCharacteristicsCall = DllStatus(WINAPI *)(DllHandle handle, UCHAR wordLength, UCHAR stopBits,
                                                       UCHAR parity);
using SetFlowControlCall = DllStatus(WINAPI *)(DllHandle handle, USHORT flowControl, UCHAR xon, UCHAR xoff);
using SetLatencyTimerCall = DllStatus(WINAPI *)(DllHandle handle, UCHAR timer);
using PurgeCall = DllStatus(WINAPI *)(DllHandle handle, ULONG mask);
using WriteCall = DllStatus(WINAPI *)(DllHandle handle, LPVOID buffer, DWORD bytesToWrite,
                                      LPDWORD bytesWritten);
using ReadCall = DllStatus(WINAPI *)(DllHandle handle, LPVOID buffer, DWORD bytesToRead,
                                     LPDWORD bytesReturned);
using GetQueueStatusCall = DllStatus(WINAPI *)(DllHandle handle, DWORD *rxBytes);
using ResetDeviceCall = DllStatus(WINAPI *)(DllHandle handle);
using CloseCall = DllStatus(WINAPI *)(DllHandle handle);

// Gives Windows' own text for an error code, trimmed of the line break such texts end with, or
// "ошибка N" when Windows has no text for it.
QString systemReason(DWORD code) {
    wchar_t *text = nullptr;
    // With ALLOCATE_BUFFER the function stores a buffer's address in text, hence the cast of a
    // pointer to a pointer. IGNORE_INSERTS leaves markers such as %1 in the message alone, as no
    // arguments are given to fill them.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString reason = length ? QString::fromWCharArray(text, static_cast<int>(length)).trimmed()
                            : QCoreApplication::translate("SystemReason", "ошибка %1").arg(code);
    // The buffer is the caller's to free, and reason already has its own copy of the characters.
    if (text)
        LocalFree(text);
    return reason;
}

// The size is counted in characters, not bytes: 4 × 260 = 1040. A longer path is cut off, and a
// failed call gives length 0 and so an empty string.
QString modulePath(HMODULE module) {
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
    return QString::fromWCharArray(path, static_cast<int>(length));
}

// Carries the number over as it is; a value without a name in FT_STATUS stays that value, and
// StatusName prints it as a bare code.
FT_STATUS status(DllStatus s) {
    return static_cast<FT_STATUS>(s);
}

} // namespace

// One pointer per library function. The members stand in the order of CallNames, because load()
// fills them by position.
struct Ftd2xxDll::Calls {
    ListDevicesCall listDevices;
    OpenCall open;
    OpenExCall openEx;
    SetDivisorCall setDivisor;
    SetTimeoutsCall setTimeouts;
    SetDataCharacteristicsCall setDataCharacteristics;
    SetFlowControlCall setFlowControl;
    SetLatencyTimerCall setLatencyTimer;
    PurgeCall purge;
    WriteCall write;
    ReadCall read;
    GetQueueStatusCall getQueueStatus;
    ResetDeviceCall resetDevice;
    CloseCall close;
};

namespace {

// GetProcAddress gives every call as the same untyped pointer; each gets its own type back here,
// by way of the one function type the compiler accepts any cast from.
template <typename Call> Call typed(FARPROC address) {
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(address));
}

} // namespace

// The name is set before load(), whose warning already quotes it.
Ftd2xxDll::Ftd2xxDll(const wchar_t *library) : file_(library) {
    library_.name = QFileInfo(QString::fromWCharArray(library)).fileName();
    load(true);
}

// Ends in one of three states: not loaded, with the system's error; loaded but lacking calls, with
// calls_ still null; or complete. ready() calls it with mutex_ held, so it must neither take that
// lock nor call library().
void Ftd2xxDll::load(bool warn) {
    // The flags limit the search to the program's folder and the system folder, so the current
    // folder and PATH are not looked at. The doctor's text tells the user the same two places.
    HMODULE module = LoadLibraryExW(file_.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) {
        // Read at once, before another system call, such as those in systemReason, can overwrite
        // it.
        library_.loadError = GetLastError();
        library_.loadReason = systemReason(library_.loadError);
        if (warn)
            warnUnusable();
        return;
    }
    // Kept even if calls turn out to be missing, so that the destructor frees the module in that
    // case too.
    module_ = module;
    library_.loaded = true;
    library_.path = modulePath(module);

    // The loop goes on past a missing function so that the doctor can name all of them, not just
    // the first.
    FARPROC address[CallNames.size()] = {};
    for (std::size_t i = 0; i < CallNames.size(); ++i) {
        address[i] = GetProcAddress(module, CallNames[i]);
        if (!address[i])
            library_.missingCalls << QString::fromLatin1(CallNames[i]);
    }
    if (!library_.missingCalls.isEmpty()) {
        if (warn)
            warnUnusable();
        return;
    }
    // address[n] belongs to CallNames[n] and goes into the nth member of Calls. Reordering
    // CallNames alone would still compile, yet functions would then be called through the wrong
    // types.
    resolved_ = std::make_unique<const Calls>(Calls{
        typed<ListDevicesCall>(address[0]),
        typed<OpenCall>(address[1]),
        typed<OpenExCall>(address[2]),
        typed<SetDivisorCall>(address[3]),
        typed<SetTimeoutsCall>(address[4]),
        typed<SetDataCharacteristicsCall>(address[5]),
        typed<SetFlowControlCall>(address[6]),
        typed<SetLatencyTimerCall>(address[7]),
        typed<PurgeCall>(address[8]),
        typed<WriteCall>(address[9]),
        typed<ReadCall>(address[10]),
        typed<GetQueueStatusCall>(address[11]),
        typed<ResetDeviceCall>(address[12]),
        typed<CloseCall>(address[13]),
    });
    // Published last, so a thread that sees a non-null pointer finds the whole table filled in.
    calls_.store(resolved_.get());
}

void Ftd2xxDll::warnUnusable() const {
    // The doctor's sentence, which names the driver to install: whoever reads the log (the command
    // line's standard error) learns it before the first failed listing.
    DriverFacts facts;
    // The library part is enough: this runs only when the library did not load or lacks calls, and
    // the diagnosis settles both before it looks at any other fact.
    facts.library = library_;
    const QString sentence = DiagnoseDriver(facts).sentence;
    // loadReason is filled only when loading failed; for a loaded library the brackets would be
    // empty.
    if (library_.loaded)
        qWarning("%s", qPrintable(sentence));
    else
        qWarning("%s (%s)", qPrintable(sentence), qPrintable(library_.loadReason));
}

// Once the library is complete this costs one atomic read and no lock. Otherwise loaded is tested
// under the lock, so a thread that waited while another one loaded the library does not load it a
// second time.
bool Ftd2xxDll::ready() {
    if (calls_.load())
        return true;
    // A driver installed while the program runs is taken up at the next look for a unit. A library
    // that lacks a call stays what it is until the program starts again.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!library_.loaded) {
        const QString name = library_.name;
        // Starts from a clean record so that an earlier error does not linger beside a later
        // success. Only the name is carried over, since nothing but the constructor sets it.
        // load(false) keeps repeated looks for a unit from filling the log.
        library_ = DriverLibrary();
        library_.name = name;
        load(false);
    }
    return calls_.load() != nullptr;
}

// Returns a copy made under the lock, because ready() may replace library_ from another thread.
DriverLibrary Ftd2xxDll::library() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return library_;
}

// The table's addresses point into the module, so they are dropped before it is unloaded. No call
// may still be running by then, and open handles must be closed beforehand, as nothing here closes
// them.
Ftd2xxDll::~Ftd2xxDll() {
    calls_.store(nullptr);
    resolved_.reset();
    if (module_)
        FreeLibrary(static_cast<HMODULE>(module_));
}

// Without the whole library every call fails alike: the doctor says why.
constexpr FT_STATUS NoLibrary = FT_OTHER_ERROR;

FT_STATUS Ftd2xxDll::FT_ListDevices(void *arg1, void *arg2, FT_DWORD flags) {
    if (!ready())
        return NoLibrary;
    const Calls *calls = calls_.load();
    if (flags & FT_LIST_NUMBER_ONLY) {
        // The count comes back as the library's DWORD, not through the caller's own pointer type.
        if (!arg1)
            return FT_INVALID_PARAMETER;
        // Starting from 0, a failed query that writes nothing hands back 0, so the status has to
        // be checked before the count is believed.
        DWORD count = 0;
        const FT_STATUS s = status(calls->listDevices(&count, arg2, flags));
        *static_cast<FT_DWORD *>(arg1) = static_cast<FT_DWORD>(count);
        return s;
    }
    // When listing by index, D2XX takes the index itself in arg1, so device 0 arrives as a null
    // pointer and must pass unchecked.
    return status(calls->listDevices(arg1, arg2, flags));
}

FT_STATUS Ftd2xxDll::FT_Open(int deviceIndex, FT_HANDLE *handle) {
    if (!ready())
        return NoLibrary;
    const Calls *calls = calls_.load();
    return status(calls->open(deviceIndex, handle));
}

// The flags decide how arg is read; ProbeDriver passes a zero-terminated serial number with
// FT_OPEN_BY_SERIAL_NUMBER.
FT_STATUS Ftd2xxDll::FT_OpenEx(void *arg, FT_DWORD flags, FT_HANDLE *handle) {
    if (!ready())
        return NoLibrary;
    const Calls *calls = calls_.load();
    return status(calls->openEx(arg, flags, handle));
}

// This and the calls below skip ready(): a handle comes only from an open that already had the
// library, so a retry would gain nothing and could make a transfer wait on the lock.
FT_STATUS Ftd2xxDll::FT_SetDivisor(FT_HANDLE handle, std::uint16_t divisor) {
    const Calls *calls = calls_.load();
    if (!calls)
        return NoLibrary;
    return status(calls->setDivisor(handle, divisor));
}

FT_STATUS Ftd2xxDll::FT_SetTimeouts(FT_HANDLE handle, FT_DWORD readTimeoutMs, FT_DWORD writeTimeoutMs) {
    const Calls *calls = calls_.load();
    if (!calls)
        return NoLibrary;
    return status(calls->setTimeouts(handle, readTimeoutMs, writeTimeoutMs));
}

FT_STATUS Ftd2xxDll::FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength,
                                               std::uint8_t stopBits, std::uint8_t parity) {
    const Calls *calls = calls_.load();
    if (!calls)
        return NoLibrary;
    return status(calls->setDataCharacteristics(handle, wordLength, stopBits, parity));
}

FT_STATUS Ftd2xxDll::FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                                       std::uint8_t xoff) {
    const Calls *calls = calls_.load();
    if (!calls)
        return NoLibrary;
    return status(calls->setFlowControl(handle, flowControl, xon, xoff));
}

FT_STATUS Ftd2xxDll::FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t latencyMs) {
    const Calls *calls = calls_.load();
    if (!calls)
        return NoLibrary;
    return status(calls->setLatencyTimer(handle, latencyMs));
}

FT_STATUS Ftd2xxDll::FT_Purge(FT_HANDLE handle, FT_DWORD mask) {
    const Calls *calls = calls_.load();
    if (!calls)
        return NoLibrary;
    return status(calls->purge(handle, mask));
}

FT_STATUS Ftd2xxDll::FT_Write(FT_HANDLE handle, const void *buffer, FT_DWORD length, FT_DWORD *written) {
    // Cleared first, so that the early return does not leave an old count with the caller.
    if (written)
        *written = 0;
    const Calls *calls = calls_.load();
    if (!calls)
        return NoLibrary;
    // A local of the library's own type also lets the caller pass null for written, while the
    // library still gets a valid address.
    DWORD count = 0;
    // The library takes a non-const buffer but only reads from it.
    const FT_STATUS s = status(calls->write(handle, const_cast<void *>(buffer), length, &count));
    // Set whatever the status, so a write that failed partway still reports the bytes that went
    // out.
    if (written)
        *written = static_cast<FT_DWORD>(count);
    return s;
}

FT_STATUS Ftd2xxDll::FT_Read(FT_HANDLE handle, void *buffer, FT_DWORD length, FT_DWORD *received) {
    if (received)
        *received = 0;
    const Calls *calls = calls_.load();
    if (!calls)
        return NoLibrary;
    // The count is clipped below: 64 bytes asked for and 70 reported gives 64, which keeps the
    // caller inside its buffer. A read that times out can return FT_OK with fewer bytes, so
    // callers need the count as well as the status.
    DWORD count = 0;
    const FT_STATUS s = status(calls->read(handle, buffer, length, &count));
    // Never more than was asked for, whatever the library says.
    if (received)
        *received = static_cast<FT_DWORD>(count < length ? count : length);
    return s;
}

// On failure the count is normally 0, the same as for an empty queue; only the status tells the
// two apart.
FT_STATUS Ftd2xxDll::FT_GetQueueStatus(FT_HANDLE handle, FT_DWORD *rxBytes) {
    if (rxBytes)
        *rxBytes = 0;
    const Calls *calls = calls_.load();
    if (!calls)
        return NoLibrary;
    DWORD count = 0;
    const FT_STATUS s = status(calls->getQueueStatus(handle, &count));
    if (rxBytes)
        *rxBytes = static_cast<FT_DWORD>(count);
    return s;
}

FT_STATUS Ftd2xxDll::FT_ResetDevice(FT_HANDLE handle) {
    const Calls *calls = calls_.load();
    if (!calls)
        return NoLibrary;
    return status(calls->resetDevice(handle));
}

// Has to run before this object is destroyed: afterwards the library may be unloaded and the
// handle can no longer be given back.
FT_STATUS Ftd2xxDll::FT_Close(FT_HANDLE handle) {
    const Calls *calls = calls_.load();
    if (!calls)
        return NoLibrary;
    return status(calls->close(handle));
}
