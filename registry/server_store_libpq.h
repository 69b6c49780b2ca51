#pragma once

#include <QString>
#include <libpq-fe.h>

// The PostgreSQL client library, opened the first time a registry on a server is used. Linked to
// the programs, it and the libraries it needs in turn (TLS, Kerberos, LDAP: twenty of them) were
// loaded and bound at every start of the window, most of the dynamic linker's extra work, for a
// registry most stations never use.
struct LibpqFunctions {
    decltype(&PQconnectdbParams) connectdbParams;
    decltype(&PQstatus) status;
    decltype(&PQfinish) finish;
    decltype(&PQerrorMessage) errorMessage;
    decltype(&PQsetClientEncoding) setClientEncoding;
    decltype(&PQexecParams) execParams;
    decltype(&PQresultStatus) resultStatus;
    decltype(&PQresultErrorMessage) resultErrorMessage;
    decltype(&PQresultErrorField) resultErrorField;
    decltype(&PQntuples) ntuples;
    decltype(&PQgetvalue) getvalue;
    decltype(&PQgetlength) getlength;
    decltype(&PQgetisnull) getisnull;
    decltype(&PQclear) clear;
    decltype(&PQconninfoParse) conninfoParse;
    decltype(&PQconninfoFree) conninfoFree;
    decltype(&PQfreemem) freemem;
    decltype(&PQsetNoticeProcessor) setNoticeProcessor;
    // The asynchronous calls: every wait on the server is a wait on its socket, bounded, that a
    // stop request ends.
    decltype(&PQconnectStartParams) connectStartParams;
    decltype(&PQconnectPoll) connectPoll;
    decltype(&PQsocket) socket;
    decltype(&PQsetnonblocking) setnonblocking;
    decltype(&PQsendQueryParams) sendQueryParams;
    decltype(&PQflush) flush;
    decltype(&PQconsumeInput) consumeInput;
    decltype(&PQisBusy) isBusy;
    decltype(&PQgetResult) getResult;
};

// The library's functions, opened once for the whole program; nullptr when it cannot be opened,
// with the reason in Russian in *reason.
const LibpqFunctions *Libpq(QString *reason = nullptr);
