// lumivane-cli in either language: --lang beats LUMIVANE_LANG, a bad value is a usage error told
// in the language that is left, and what the command puts out for files and scripts does not change.
#include "tests/support/cli_process.h"

#include <gtest/gtest.h>

namespace {

// The output without the sealed credentials, which differ run by run (each seal takes a new nonce).
QByteArray withoutSeals(const QByteArray &out) {
    QByteArray kept;
    for (const QByteArray &line : out.split('\n'))
        if (!line.contains("={lumivane-sealed-"))
            kept += line + '\n';
    return kept;
}

class CliLanguage : public CliTest {
protected:
    QProcessEnvironment environment() const override {
        QProcessEnvironment env = CliTest::environment();
        env.remove(QStringLiteral("LUMIVANE_LANG"));
        if (!variable.isEmpty())
            env.insert(QStringLiteral("LUMIVANE_LANG"), variable);
        return env;
    }
    QString variable;
};

TEST_F(CliLanguage, ABadLanguageIsAUsageErrorToldInTheLanguageLeft) {
    struct Case {
        const char *variable;
        QStringList args;
        const char *error;
    };
    const Case cases[] = {
        {"", {"--lang", "de", "list"}, "Язык: ru или en: de"},
        {"en", {"--lang", "de", "list"}, "Language: ru or en: de"},
        {"de", {"--lang", "EN", "list"}, "Язык: ru или en: EN"},
        {"en", {"list", "--lang", "ru", "--lang", "x"}, "Language: ru or en: x"},
        {"", {"list", "--lang"}, "Параметру --lang нужно значение"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        variable = QString::fromLatin1(c.variable);
        const CliResult result = run(c.args);
        EXPECT_EQ(result.exit, 2);
        EXPECT_TRUE(result.err.startsWith(QString::fromUtf8(c.error))) << result.err.toStdString();
    }
}

// Every command takes it, also those that take no other common option.
TEST_F(CliLanguage, EveryCommandTakesTheLanguage) {
    for (const char *command : {"help", "list"}) {
        SCOPED_TRACE(command);
        const CliResult result = run({"--virtual", command, "--lang", "en"});
        EXPECT_NE(result.exit, 2) << result.err.toStdString();
    }
    const CliResult help = run({"help", "--lang", "en"});
    EXPECT_EQ(help.exit, 0) << help.err.toStdString();
}

// A settings file and --json out of a read are the same bytes whichever language speaks.
TEST_F(CliLanguage, ReadOutputIsTheSameBytesInEitherLanguage) {
    for (const QStringList &read :
         {QStringList{"--virtual", "read"}, QStringList{"--virtual", "read", "--json"}}) {
        SCOPED_TRACE(read.join(u' ').toStdString());
        variable.clear();
        const CliResult russian = run(read);
        ASSERT_EQ(russian.exit, 0) << russian.err.toStdString();
        ASSERT_FALSE(russian.out.isEmpty());
        const CliResult option = run(QStringList(read) << "--lang"
                                                       << "en");
        variable = QStringLiteral("en");
        const CliResult environment = run(read);
        for (const CliResult *english : {&option, &environment}) {
            EXPECT_EQ(english->exit, 0) << english->err.toStdString();
            EXPECT_EQ(withoutSeals(english->out), withoutSeals(russian.out));
        }
    }
}

} // namespace
