#include "registry/server_store_libpq.h"

#include <QCoreApplication>
#include <dlfcn.h>
#include <mutex>

namespace {

// libpq's ABI has kept this name since PostgreSQL 8.
const char kLibraryName[] = "libpq.so.5";

struct Loaded {
    LibpqFunctions functions{};
    QString reason; // empty once every function is found
};

// The function of that name; the first one missing is the reason the library is not used.
template <typename Function> void find(void *library, const char *name, Function &function, QString &reason) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function && reason.isEmpty())
        reason = QCoreApplication::translate("Libpq", "в %1 нет функции %2")
                     .arg(QLatin1String(kLibraryName), QLatin1String(name));
}

Loaded load() {
    Loaded loaded;
    // Never closed: the library keeps state (its SSL set-up) for the rest of the program.
    void *library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *error = dlerror();
        loaded.reason =
            QCoreApplication::translate("Libpq", "не удалось загрузить библиотеку PostgreSQL %1: %2")
                .arg(QLatin1String(kLibraryName), QString::fromLocal8Bit(error ? error : "?"));
        return loaded;
    }
    LibpqFunctions &f = loaded.functions;
    QString &reason = loaded.reason;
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
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.reason.isEmpty()) {
        if (reason)
            *reason = loaded.reason;
        return nullptr;
    }
    return &loaded.functions;
}
