/*
 * Turns the demo's command line into a DemoOptions and supplies the usage text. The parser goes
 * over the list twice: once for a help option alone, then from left to right until the first
 * error. It prints nothing and ends nothing; main does that. On an error the fields read before it
 * stay set, so a caller must look at error first.
 */
#include "app/demo_options.h"

#include <QCoreApplication>

DemoOptions ParseDemoOptions(const QStringList &arguments) {
    DemoOptions o;
    // Values are searched too: "--screenshot -h" asks for help and names no file.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i] == QLatin1String("-h") || arguments[i] == QLatin1String("--help")) {
            o.help = true;
            return o;
        }
    const auto fail = [&o](const QString &why) {
        if (o.error.isEmpty())
            o.error = why;
    };
    for (qsizetype i = 1; i < arguments.size() && o.error.isEmpty(); ++i) {
        const QString &arg = arguments[i];
        // The options that name a file take the next argument, whatever it looks like.
        const auto value = [&]() -> QString {
            // Moving the loop's own index keeps the value from being read as an option:
            // "--screenshot --silent" names a file --silent and leaves silent false. An empty name
            // is refused because an empty field means the option was not given.
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                fail(QCoreApplication::translate("DemoOptions", "Параметру %1 нужно значение").arg(arg));
                return {};
            }
            return arguments[++i];
        };
        if (arg == QLatin1String("--screenshot")) {
            o.screenshot = value();
        } else if (arg == QLatin1String("--page")) {
            const QString text = value();
            bool ok = false;
            // toInt gives 0 for text that is no number, so ok tells "--page x" from "--page 0";
            // "-1" converts but is refused as negative.
            o.page = text.toInt(&ok);
            if (!text.isEmpty() && (!ok || o.page < 0))
                fail(QCoreApplication::translate("DemoOptions", "--page: номер страницы (с 0), а не %1")
                         .arg(text));
        } else if (arg == QLatin1String("--quit-when-shown")) {
            o.quitWhenShown = true;
        } else if (arg == QLatin1String("--silent")) {
            o.silent = true;
        } else if (arg == QLatin1String("--screenshots-during-read")) {
            o.screenshotsDuringRead = value();
        } else if (arg == QLatin1String("--station-screenshots")) {
            o.stationScreenshots = value();
        } else if (arg == QLatin1String("--history-screenshot")) {
            o.historyScreenshot = value();
        } else if (arg.startsWith(u'-')) {
            fail(QCoreApplication::translate("DemoOptions", "Неизвестный параметр %1").arg(arg));
        } else {
            fail(QCoreApplication::translate("DemoOptions", "Лишний аргумент %1").arg(arg));
        }
    }
    // Checked after the loop because the two options may come in either order. The page stays -1
    // when not given, so even "--page 0" alone is caught.
    if (o.error.isEmpty() && o.page >= 0 && o.screenshot.isEmpty())
        fail(QCoreApplication::translate("DemoOptions", "--page - только с --screenshot"));
    return o;
}

QString DemoUsage() {
    // The whole Russian text is the key of its translation: after a change here it is shown
    // untranslated until the translation follows.
    return QCoreApplication::translate(
        "DemoOptions",
        "Использование: lumivane-demo [параметры]\n"
        "\n"
        "Lumivane на виртуальном устройстве: то же окно, настроенное устройство уже подключено.\n"
        "Без параметров программа открывает окно и окно виртуального устройства.\n"
        "\n"
        "Параметры:\n"
        "  --screenshot ФАЙЛ.png      дождаться чтения устройства, сохранить окно в обоих видах\n"
        "                             (ФАЙЛ.png и ФАЙЛ-simple.png) и выйти\n"
        "  --page N                   с --screenshot: страница N (с 0) расширенного вида\n"
        "  --quit-when-shown          выйти, как только окно появится на экране\n"
        "  --silent                   устройство не отвечает на часть запросов чтения\n"
        "  --screenshots-during-read ФАЙЛ.png\n"
        "                             с --silent: два снимка экрана во время чтения\n"
        "                             (ФАЙЛ-1.png, ФАЙЛ-2.png) и выход\n"
        "  --station-screenshots ФАЙЛ.png\n"
        "                             записать три устройства в режиме записи каждого\n"
        "                             подключённого, сохранить снимки (ФАЙЛ.png, ФАЙЛ-list.png)\n"
        "                             и выйти\n"
        "  --history-screenshot ФАЙЛ.png\n"
        "                             считать устройство в новую базу, записать его три раза,\n"
        "                             открыть \"История устройства...\", сохранить снимок\n"
        "                             диалога и выйти\n"
        "  -h, --help                 показать эту справку\n");
}
