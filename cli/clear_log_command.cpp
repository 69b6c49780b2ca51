// lumivane-cli clear-log: the unit's debug log erased.
#include "cli/unit_bench.h"
#include "cli/unit_command.h"
#include "config/service_commands.h"
#include "registry/history.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace {

// Takes one unit through confirmation, erase, history and output in a single pass of run(). The
// ClearOutcome alone decides the exit code and whether the attempt reaches the history; the
// wording mostly comes from the prompts.
class ClearLogCommand final : public UnitCommand {
public:
    using UnitCommand::UnitCommand;
    int run();
};

int ClearLogCommand::run() {
    // Asked before the unit is touched: a script without --yes must not hang on a question.
    if (!o_.yes && !Console::stdinIsTerminal())
        return fail(Exit::Usage, QCoreApplication::translate("ClearLogCommand",
                                                             "Стирание журнала нужно подтвердить: --yes"));
    // A non-zero code ends the command here, before anything is erased or recorded.
    if (const int code = selectUnit())
        return code;
    prompts_.assumeYes = o_.yes;
    using Outcome = ClearOutcome;
    const Outcome outcome = ServiceCommands(session()).ClearDebugLog();

    const QString &told = prompts_.lastText;
    // Declined has no branch of its own and ends as Failed, so a script sees a refusal as not
    // done.
    int code = outcome == Outcome::Cleared  ? Exit::Done
               : outcome == Outcome::NoUnit ? Exit::NoUnit
                                            : Exit::Failed;
    QString status = told;
    // A refusal gets its own text on stderr and no history row. NoUnit skips both branches; the
    // outcomes left are recorded, as a success for Cleared alone.
    if (outcome == Outcome::Declined) {
        status = QCoreApplication::translate("ClearLogCommand", "Журнал не стёрт");
        Console::err(status);
    } else if (outcome != Outcome::NoUnit) {
        status_.show(told);
        recordOperation(HistoryOperation::ClearLog, outcome == Outcome::Cleared);
    }
    if (o_.json)
        Console::outJson(QJsonObject{
            {"ok", code == Exit::Done}, {"exit", code}, {"unit", device_.number}, {"status", status}});
    return code;
}

} // namespace

int RunClearLog(const Options &options, Bench &bench) {
    return ClearLogCommand(options, bench).run();
}
