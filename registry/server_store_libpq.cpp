/*
 * Opens the PostgreSQL client library at run time and gives callers a table of its functions. The
 * first call of Libpq runs load, which opens the library through the platform's loader and fills
 * the table name by name; later calls reuse that outcome. The reason text is the one sign of
 * failure: openLibrary and find write it, and Libpq hands out the table only while it is empty.
 */
#include "registry/server_store_libpq.h"

#include <QCoreApplication>
#include <mutex>

#ifdef _WIN32
#include "io/system_reason.h"

#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#ifdef _WIN32
// Installed beside the program, with the libraries it needs (OpenSSL's): only that folder and the
// system's are searched, never the current folder or PATH, where anyone could put a libpq.dll.
const char kLibraryName[] = "libpq.dll";

void *openLibrary(QString &reason) {
    HMODULE library = LoadLibraryExW(L"libpq.dll", nullptr,
                                     LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library)
        reason = QCoreApplication::translate(
                     "Libpq", "не удалось загрузить библиотеку PostgreSQL %1: %2. Она ставится вместе с "
                              "программой в её папку: установите Lumivane заново")
                     .arg(QLatin1String(kLibraryName), WindowsErrorReason(GetLastError()));
    return reinterpret_cast<void *>(library);
}

void *symbol(void *library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
// libpq's ABI has kept this name since PostgreSQL 8.
const char kLibraryName[] = "libpq.so.5";

void *openLibrary(QString &reason) {
    // RTLD_NOW resolves the library's undefined functions here, so an unusable dependency shows up
    // as a null handle with a reason, not in the middle of a later call. RTLD_LOCAL keeps its
    // names out of the program's global symbol lookup.
    void *library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror clears its message when read, so it is called once and the pointer kept for both
        // the null test and the text.
        const char *error = dlerror();
        reason = QCoreApplication::translate("Libpq", "не удалось загрузить библиотеку PostgreSQL %1: %2")
                     .arg(QLatin1String(kLibraryName), QString::fromLocal8Bit(error ? error : "?"));
    }
    return library;
}

void *symbol(void *library, const char *name) {
    return dlsym(library, name);
}
#endif

struct Loaded {
    LibpqFunctions functions{};
    QString reason; // empty once every function is found
};

// The function of that name; the first one missing is the reason the library is not used.
template <typename Function> void find(void *library, const char *name, Function &function, QString &reason) {
    // The type comes from the table's member, so the compiler cannot notice a name paired with the
    // wrong member.
    function = reinterpret_cast<Function>(symbol(library, name));
    // A miss leaves a null pointer and the search goes on: with PQsocket and PQflush both absent,
    // the reason names PQsocket, looked up first.
    if (!function && reason.isEmpty())
        reason = QCoreApplication::translate("Libpq", "в %1 нет функции %2")
                     .arg(QLatin1String(kLibraryName), QLatin1String(name));
}

Loaded load() {
    Loaded loaded;
    // Never closed: the library keeps state (its SSL set-up) for the rest of the program.
    void *library = openLibrary(loaded.reason);
    if (!library)
        return loaded;
    LibpqFunctions &f = loaded.functions;
    QString &reason = loaded.reason;
    // Every member of LibpqFunctions needs its line here; one left out would stay null while Libpq
    // still reports success.
    find(library, "PQconnectdbParams", f.connectdbParams, reason);
    find(library, "PQstatus", f.status, reason);
    find(library, "PQfinish", f.finish, reason);
    find(library, "PQerrorMessage", f.errorMessage, reason);
    find(library, "PQsetClientEncoding", f.setClientEncoding, reason);
    find(library, "PQexecParams", f.execParams, reason);
    find(library, "PQresultStatus", f.resultStatus, reason);
    find(library, "PQresultErrorMessage", f.resultErrorMessage, reason);
    find(library, "PQresultErrorField", f.resultErrorField, reason);
    find(library, "PQntuples", f.ntuples, reason);
    find(library, "PQgetvalue", f.getvalue, reason);
    find(library, "PQgetlength", f.getlength, reason);
    find(library, "PQgetisnull", f.getisnull, reason);
    find(library, "PQclear", f.clear, reason);
    find(library, "PQconninfoParse", f.conninfoParse, reason);
    find(library, "PQconninfoFree", f.conninfoFree, reason);
    find(library, "PQfreemem", f.freemem, reason);
    find(library, "PQsetNoticeProcessor", f.setNoticeProcessor, reason);
    find(library, "PQconnectStartParams", f.connectStartParams, reason);
    find(library, "PQconnectPoll", f.connectPoll, reason);
    find(library, "PQsocket", f.socket, reason);
    find(library, "PQsetnonblocking", f.setnonblocking, reason);
    find(library, "PQsendQueryParams", f.sendQueryParams, reason);
    find(library, "PQflush", f.flush, reason);
    find(library, "PQconsumeInput", f.consumeInput, reason);
    find(library, "PQisBusy", f.isBusy, reason);
    find(library, "PQgetResult", f.getResult, reason);
    return loaded;
}

} // namespace

const LibpqFunctions *Libpq(QString *reason) {
    static std::once_flag once;
    static Loaded loaded;
    // Threads that arrive during the first load wait for it to finish. A failed load is remembered
    // too, so a library installed later is found only after a restart.
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.reason.isEmpty()) {
        if (reason)
            *reason = loaded.reason;
        return nullptr;
    }
    // Points into the static above: callers share it and must not free it.
    return &loaded.functions;
}
