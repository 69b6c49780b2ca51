// The command line's surface as the table of commands makes it: which command takes which option,
// which failure of a line is told first, and a help page for every command the general help lists.
#include "tests/support/cli_process.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using Usage = CliTest;

QString firstLine(const QString &text) {
    return text.section(u'\n', 0, 0);
}

// The commands the general help lists, in its order.
QStringList listedCommands(const QString &help) {
    QStringList names;
    static const QRegularExpression line(QStringLiteral("^  ([a-z-]+)[ \\[]"),
                                         QRegularExpression::MultilineOption);
    auto matches = line.globalMatch(help.section(QStringLiteral("\n\nБАЗА"), 0, 0));
    while (matches.hasNext())
        names.append(matches.next().captured(1));
    return names;
}

} // namespace

TEST_F(Usage, EveryListedCommandHasItsOwnHelpWithTheCommonOptionsWhereItTakesThem) {
    const CliResult general = run({"help"});
    ASSERT_EQ(general.exit, 0);
    const QString help = QString::fromUtf8(general.out);
    const QStringList names = listedCommands(help);
    EXPECT_EQ(names, (QStringList{"list", "read", "write", "diff", "dump-log", "clear-log", "station",
                                  "history", "export-db", "import-db", "doctor", "help"}));
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const CliResult own = run({"help", name});
        EXPECT_EQ(own.exit, 0);
        const QString text = QString::fromUtf8(own.out);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Использование: lumivane-cli ") + name))
            << text.toStdString();
        // "help --help" is the help command without a topic: the general help.
        EXPECT_EQ(QString::fromUtf8(run({name, "--help"}).out), name == "help" ? help : text);
        // The doctor looks at the bus as it is: no unit to pick, no virtual unit.
        EXPECT_EQ(text.contains(QStringLiteral("Общие параметры:\n  --unit N")), name != "doctor");
    }
    // Without a command the general help goes to standard error, and it is a usage mistake.
    const CliResult none = run({});
    EXPECT_EQ(none.exit, 2);
    EXPECT_EQ(none.err, help + u'\n');
}

TEST_F(Usage, TheFirstMistakeOfALineIsTheOneTold) {
    struct Case {
        QStringList args;
        QString told;
    };
    const Case cases[] = {
        {{"frobnicate", "--yes"}, "Неизвестная команда frobnicate"},
        // An option of other commands only, before anything the command itself requires.
        {{"list", "--yes"}, "Команда list не принимает параметр --yes"},
        {{"read", "--no-verify"}, "Команда read не принимает параметр --no-verify"},
        {{"diff", "--database", "x.qvx"}, "Команда diff не принимает параметр --database"},
        {{"write", "p.ini", "-o", "x"}, "Команда write не принимает параметр -o"},
        {{"station", "--output", "x"}, "Команда station не принимает параметр --output"},
        {{"history", "--unlisted=profile"}, "Команда history не принимает параметр --unlisted"},
        {{"doctor", "--unit", "1", "--database", "x"}, "Команда doctor не принимает параметр --database"},
        {{"doctor", "--unit", "1"}, "Команда doctor не принимает параметр --unit"},
        {{"station", "--unit", "1", "--serial", "S"}, "Команда station не принимает параметр --unit"},
        {{"station", "--database", "x.qvx"}, "Команде station нужен файл настроек (профиль)"},
        {{"station", "p.ini"}, "Команде station нужна база устройств: --database БАЗА.qvx"},
        {{"station", "p.ini", "--database", "x.qvx", "--unlisted=profile"},
         "--unlisted - только с --manifest"},
        {{"export-db", "-o", "x.qvx"}, "Команде export-db нужна база устройств: --database БАЗА"},
        {{"export-db", "--database", "x.qvx"}, "Команде export-db нужен файл: -o ФАЙЛ.qvx"},
        {{"import-db", "--database", "x.qvx"}, "Команде import-db нужен файл .qvx"},
        // The choice of a unit before the command's own argument.
        {{"write", "--unit", "1", "--serial", "S"}, "Укажите либо --unit, либо --serial"},
        {{"diff"}, "Команде diff нужен профиль (или \"-\" для стандартного ввода)"},
        {{"read", "a.ini"}, "Лишний аргумент a.ini"},
        {{"import-db", "a.qvx", "b.qvx", "--database", "x"}, "Лишний аргумент b.qvx"},
        {{"help", "read", "write"}, "Лишний аргумент write"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult result = run(c.args);
        EXPECT_EQ(result.exit, 2);
        EXPECT_EQ(firstLine(result.err), c.told);
        EXPECT_TRUE(result.err.endsWith(QStringLiteral("\nСправка: lumivane-cli help\n")))
            << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
}
