// lumivane-demo's command line: every option it knows, the help, and each way a line can be wrong;
// and the executable itself, as a terminal runs it.
#include "app/demo_options.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A command line without the program's name, and the options it should give.
struct OptionCase {
    QStringList args;
    DemoOptions expected;
};

// Starts from default options and changes only what the case names, so any field an option should
// not have touched is compared with its default.
DemoOptions with(std::function<void(DemoOptions &)> set) {
    DemoOptions o;
    set(o);
    return o;
}

TEST(DemoOptions, EachOptionIsTakenWithItsValue) {
    const OptionCase cases[] = {
        {{}, {}},
        {{"--silent"}, with([](DemoOptions &o) { o.silent = true; })},
        {{"--quit-when-shown"}, with([](DemoOptions &o) { o.quitWhenShown = true; })},
        {{"--screenshot", "a.png"}, with([](DemoOptions &o) { o.screenshot = "a.png"; })},
        {{"--screenshot", "a.png", "--page", "3"}, with([](DemoOptions &o) {
             o.screenshot = "a.png";
             o.page = 3;
         })},
        {{"--page", "0", "--screenshot", "a.png"}, with([](DemoOptions &o) {
             // Here --page comes before the --screenshot it depends on, so that dependency can be
             // judged only once the whole line is read. Page 0 is valid, as pages count from 0.
             o.screenshot = "a.png";
             o.page = 0;
         })},
        {{"--silent", "--screenshots-during-read", "r.png"}, with([](DemoOptions &o) {
             o.silent = true;
             o.screenshotsDuringRead = "r.png";
         })},
        {{"--station-screenshots", "s.png"}, with([](DemoOptions &o) { o.stationScreenshots = "s.png"; })},
        // A file's name is the next argument, whatever it looks like.
        {{"--screenshot", "--silent"}, with([](DemoOptions &o) { o.screenshot = "--silent"; })},
    };
    for (const OptionCase &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The program's name takes the first place, as in a real argument list; the parser has to
        // skip it, or the empty case would fail with an extra argument.
        const DemoOptions o = ParseDemoOptions(QStringList{"lumivane-demo"} + c.args);
        EXPECT_EQ(o.error, QString());
        EXPECT_FALSE(o.help);
        EXPECT_EQ(o.screenshot, c.expected.screenshot);
        EXPECT_EQ(o.page, c.expected.page);
        EXPECT_EQ(o.quitWhenShown, c.expected.quitWhenShown);
        EXPECT_EQ(o.silent, c.expected.silent);
        EXPECT_EQ(o.screenshotsDuringRead, c.expected.screenshotsDuringRead);
        EXPECT_EQ(o.stationScreenshots, c.expected.stationScreenshots);
        // The whole list is compared, so just two cases count as attended: no arguments and
        // --silent alone. With --silent --screenshots-during-read r.png the run is unattended,
        // although --silent is in it.
        EXPECT_EQ(o.unattended(), !c.args.isEmpty() && c.args != QStringList{"--silent"});
    }
}

// Help anywhere on the line wins over what else stands there, a mistake included; every other
// mistake is told by the first wrong argument.
TEST(DemoOptions, HelpWinsAndTheFirstMistakeIsTold) {
    // In the last two lines unknown options stand before the help, so the parser may not stop at
    // the first mistake without looking for help further on. The error has to stay empty as well.
    for (const QStringList &args : {QStringList{"--help"},
                                    {"-h"},
                                    {"--silent", "--help"},
                                    {"--bogus", "-h"},
                                    {"-platform", "offscreen", "--help"}}) {
        const DemoOptions o = ParseDemoOptions(QStringList{"lumivane-demo"} + args);
        EXPECT_TRUE(o.help) << args.join(' ').toStdString();
        EXPECT_EQ(o.error, QString());
    }
    // Mistakes are of several kinds: unknown options, stray arguments, values missing or
    // malformed, and --page without --screenshot. An empty value counts as missing. In --silent -x
    // --nope the text names -x, the first wrong argument, and not --nope.
    const struct {
        QStringList args;
        const char *told;
    } mistakes[] = {
        {{"--bogus"}, "Неизвестный параметр --bogus"},
        {{"--silent", "-x", "--nope"}, "Неизвестный параметр -x"},
        {{"picture.png"}, "Лишний аргумент picture.png"},
        {{"--screenshot"}, "Параметру --screenshot нужно значение"},
        {{"--screenshot", ""}, "Параметру --screenshot нужно значение"},
        {{"--station-screenshots"}, "Параметру --station-screenshots нужно значение"},
        {{"--screenshots-during-read"}, "Параметру --screenshots-during-read нужно значение"},
        {{"--screenshot", "a.png", "--page"}, "Параметру --page нужно значение"},
        {{"--screenshot", "a.png", "--page", "two"}, "--page: номер страницы (с 0), а не two"},
        {{"--screenshot", "a.png", "--page", "-1"}, "--page: номер страницы (с 0), а не -1"},
        {{"--page", "2"}, "--page - только с --screenshot"},
    };
    for (const auto &m : mistakes) {
        const DemoOptions o = ParseDemoOptions(QStringList{"lumivane-demo"} + m.args);
        EXPECT_EQ(o.error.toStdString(), m.told) << m.args.join(' ').toStdString();
        EXPECT_FALSE(o.help);
    }
}

// What one run left behind; an exit of -1 means there was no normal exit code.
struct DemoRun {
    int exit = -1;
    QString out;
    QString err;
};

// The executable with a settings folder of its own and no display at all unless one is given.
DemoRun runDemo(const QStringList &args, bool withDisplay) {
    // Declared before the process, so destroyed after it: the folder is still there while a
    // process that overran its time is being killed.
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables are replaced, since a configuration folder may be found through either, and
    // the settings of whoever runs the tests must not affect the result.
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    // An inherited language choice could change the texts, which the tests expect in Russian.
    env.remove("LUMIVANE_LANG");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // The offscreen platform needs no display server. Without it and with both display variables
    // gone, a graphical application could not start, so a clean exit shows that the answer came
    // without one.
    if (withDisplay)
        env.insert("QT_QPA_PLATFORM", "offscreen");
    else
        env.remove("QT_QPA_PLATFORM");
    // The environment is read when the process starts, so it must be set before start().
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(LUMIVANE_DEMO), args);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(process.waitForFinished(60000)) << args.join(' ').toStdString();
    DemoRun run;
    // An exit code means something only after a normal exit; a crash becomes -1, which matches
    // neither the 0 nor the 2 the tests look for.
    run.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Asked for help the demo says how it is used and opens no window: it answers in a terminal
// without a display too.
TEST(DemoExecutable, HelpIsPrintedAndNoWindowOpens) {
    // Both spellings run without a display. The output has to equal the usage text exactly, so
    // nothing else may be printed to standard output.
    for (const char *option : {"--help", "-h"}) {
        const DemoRun run = runDemo({option}, false);
        EXPECT_EQ(run.exit, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, DemoUsage());
        EXPECT_TRUE(run.out.startsWith("Использование: lumivane-demo [параметры]\n"));
        for (const char *known :
             {"--screenshot ФАЙЛ.png", "--page N", "--quit-when-shown", "--silent",
              "--screenshots-during-read ФАЙЛ.png", "--station-screenshots ФАЙЛ.png", "-h, --help"})
            EXPECT_TRUE(run.out.contains(QString::fromUtf8(known))) << known;
    }
}

// A mistake ends with code 2 and leaves standard output empty, so a script reading that output
// never takes the usage text for a result. Only the end of standard error is compared, which
// leaves room for messages printed before it, such as Qt's own warnings.
TEST(DemoExecutable, AnUnknownOptionIsAMistakeToldOnStandardError) {
    const DemoRun run = runDemo({"--frobnicate"}, true);
    EXPECT_EQ(run.exit, 2);
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(run.err.endsWith("lumivane-demo: Неизвестный параметр --frobnicate\n\n" + DemoUsage()))
        << run.err.toStdString();
}

} // namespace
