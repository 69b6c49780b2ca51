#pragma once

#include "cli/options.h"

#include <QString>
#include <memory>

class RegisterStore;

// The device registry's own commands: they touch no unit.
int RunHistory(const Options &options);
int RunExportDb(const Options &options);
int RunImportDb(const Options &options);

// The store of a database given on the command line (a .qvx path or a postgresql:// URI), a
// server already connected; nothing, the reason in *error and the exit code in *code, when it
// cannot be used.
std::unique_ptr<RegisterStore> OpenRegistryStore(const QString &database, QString *error, int *code);
// Reports a failure of a registry command: the text on standard error, and for --json the same
// as an object on standard output. Returns the code.
int RegistryFailure(const Options &options, int code, const QString &text);
