// lumivane-cli dump-log: a copy of the unit's debug log.
#include "cli/unit_bench.h"
#include "cli/unit_command.h"
#include "config/service_commands.h"
#include "io/whole_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

class DumpLogCommand final : public UnitCommand {
public:
    using UnitCommand::UnitCommand;
    int run();
};

int DumpLogCommand::run() {
    if (const int code = selectUnit())
        return code;
    ServiceCommands commands(session());
    // The copy goes through a temporary file: standard output gets the log only once it was
    // copied whole, and a file named with -o is written whole, or stays as it was when it cannot be.
    // A new file in a folder of the command's own: Windows will not put the copy in place over a
    // file QTemporaryFile made.
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return fail(Exit::Failed, &ServiceTexts::createFailed);
    const QString path = temporary.filePath(QStringLiteral("debug-log"));
    prompts_.saveAnswer = path;
    const LogCopyOutcome copied = commands.ReadDebugLog(o_.full);

    // --json keeps the program's own texts, the terminal gets them in its language.
    QString told = prompts_.lastSourceText;
    int code = Exit::Failed;
    if (copied == LogCopyOutcome::NoUnit)
        code = Exit::NoUnit;
    else if (copied == LogCopyOutcome::Copied || copied == LogCopyOutcome::LogEmpty)
        code = Exit::Done;
    QByteArray log;
    if (copied == LogCopyOutcome::Copied) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            log = file.readAll();
        if (!o_.output.isEmpty()) {
            if (const auto failure = SaveWholeFile(o_.output, log)) {
                code = Exit::Failed;
                const TextPair unsaved = RenderTwice([&failure] {
                    return QCoreApplication::translate("DumpLogCommand", "Не удалось сохранить файл %1")
                        .arg(*failure);
                });
                told = unsaved.source;
                Console::err(unsaved.shown);
            }
        }
    }
    if (o_.json) {
        QJsonObject object{{"ok", code == Exit::Done},
                           {"exit", code},
                           {"unit", device_.number},
                           {"status", told},
                           {"bytes", log.size()}};
        if (!o_.output.isEmpty())
            object.insert("file", o_.output);
        else
            object.insert("base64", QString::fromLatin1(log.toBase64()));
        Console::outJson(object);
    } else if (o_.output.isEmpty()) {
        Console::outBytes(log);
    }
    return code;
}

} // namespace

int RunDumpLog(const Options &options, Bench &bench) {
    return DumpLogCommand(options, bench).run();
}
