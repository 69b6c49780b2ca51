// A unit's history in the window: the dialog behind "История устройства..." lists what real
// operations on the virtual unit left in the database, searched by unit number, in local time,
// read without holding up the window.
#include "record/fields.h"
#include "registry/device_database.h"
#include "registry/file_store_history_lines.h"
#include "settings/language.h"
#include "tests/ui/caption_room.h"
#include "tests/ui/window_fixture.h"
#include "ui/history_dialog.h"
#include "ui/tab_rows.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

#include <cstdlib>
#include <ctime>

namespace {

inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

enum Column { Time, Unit, Who, What, Result, Changed };

class HistoryWindow : public WindowTest {
protected:
    QString database() const { return dir.filePath(QStringLiteral("fleet.qvx")); }

    // The window started over the database, with the unit read by detection.
    void startWithDatabase() {
        create();
        prompts->openAnswers = {database()};
        form->show();
        QCoreApplication::processEvents();
        settle();
        ASSERT_EQ(form->database().DatabasePath(), database());
    }
    // A write of the window's values, with no check after it.
    void write() {
        form->record().setFlag(Field::VerifyBox, false);
        click("Button5");
    }
    HistoryButton &historyButton() const {
        auto *button = form->findChild<HistoryButton *>();
        EXPECT_NE(button, nullptr);
        return *button;
    }
    // The dialog opened by its button, with its first read done.
    HistoryDialog *open() {
        click("HistoryButton");
        HistoryDialog *dialog = historyButton().dialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog)
            waitForRows(*dialog);
        return dialog;
    }
    void waitForRows(HistoryDialog &dialog) {
        for (int round = 0; round < 100 && dialog.reading(); ++round) {
            settle();
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(dialog.reading());
    }
    void find(HistoryDialog &dialog, const QString &unit) {
        dialog.unitEdit()->setText(unit);
        QTest::mouseClick(dialog.findButton(), Qt::LeftButton);
        waitForRows(dialog);
    }
    static QStringList column(const HistoryDialog &dialog, int c) {
        QStringList cells;
        for (int r = 0; r < dialog.table()->rowCount(); ++r)
            cells << dialog.table()->item(r, c)->text();
        return cells;
    }
};

TEST_F(HistoryWindow, ListsTheShownUnitsOperationsNewestFirstWithWhatEachWriteChanged) {
    driver.addDevice("Quorvatex", "00123");
    startWithDatabase(); // detection's read
    form->record().setText(Field::WiFiName, QStringLiteral("depot-a"));
    write(); // the first write the history knows of
    form->record().setText(Field::WiFiName, QStringLiteral("depot-b"));
    form->record().setText(Field::port, QStringLiteral("2225"));
    write();
    // Written again unchanged: nothing to name.
    write();
    // A write that never reaches the unit is compared with what the last good one wrote, and does
    // not become the measure for the next.
    form->record().setText(Field::DefGW, QStringLiteral("192.168.7.1"));
    driver.failCall("FT_Open", FT_DEVICE_NOT_OPENED);
    driver.failCall("FT_OpenEx", FT_DEVICE_NOT_OPENED);
    write();

    HistoryDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->unitEdit()->text(), "00123");
    EXPECT_EQ(column(*dialog, What), QStringList({"Запись", "Запись", "Запись", "Запись", "Чтение"}));
    EXPECT_EQ(column(*dialog, Unit), QStringList(5, "00123"));
    const QStringList changed = column(*dialog, Changed);
    EXPECT_EQ(changed,
              QStringList({"Шлюз", "", "Имя сети (SSID); Порт сервера", "первая запись в истории", ""}));
    const QStringList results = column(*dialog, Result);
    EXPECT_TRUE(results[0].startsWith("ошибка")) << results[0].toStdString();
    EXPECT_EQ(results.mid(1), QStringList(4, "успешно"));
    EXPECT_EQ(dialog->table()->item(1, Result)->toolTip(), "Настройки записаны в устройство");
    for (const QString &who : column(*dialog, Who))
        EXPECT_TRUE(who.contains('@') && !who.startsWith('@')) << who.toStdString();
    EXPECT_EQ(dialog->noteLabel()->text(), "Операций с устройством 00123: 5");
}

TEST_F(HistoryWindow, TimesAreShownInLocalTime) {
    // A zone far from UTC, for this test alone.
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
#ifdef _WIN32
    // The C library of Windows reads a zone's name as three letters, no "<+05>" form.
    qputenv("TZ", "XYZ-5");
#else
    qputenv("TZ", "<+05>-5");
#endif
    ::tzset();
    struct Restore {
        QByteArray zone;
        bool had;
        ~Restore() {
            if (had)
                qputenv("TZ", zone);
            else
                qunsetenv("TZ");
            ::tzset();
        }
    } restore{zone, hadZone};

    driver.addDevice("Quorvatex", "00123");
    startWithDatabase();
    write();
    HistoryDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    const auto rows = ReadHistoryFile(HistoryPath(database()), {});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    QStringList expected;
    for (auto row = rows->rbegin(); row != rows->rend(); ++row)
        expected << row->time.toUTC().addSecs(5 * 3600).toString("yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(column(*dialog, Time), expected);
}

TEST_F(HistoryWindow, TheNumberNarrowsTheListAndAnEmptyOneShowsEveryUnit) {
    driver.addDevice("Quorvatex", "00123");
    startWithDatabase();
    write();
    driver.setPlugged(0, false);
    driver.addDevice("Quorvatex", "00456");
    form->deviceChanged();
    settle(); // the second unit's read

    HistoryDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->unitEdit()->text(), "00456") << "the unit the window shows";
    EXPECT_EQ(column(*dialog, Unit), QStringList({"00456"}));

    find(*dialog, QString());
    EXPECT_EQ(column(*dialog, Unit), QStringList({"00456", "00123", "00123"}));
    EXPECT_EQ(dialog->noteLabel()->text(), "Операций со всеми устройствами: 3");

    find(*dialog, "123");
    EXPECT_EQ(column(*dialog, Unit), QStringList({"00123", "00123"}));
    find(*dialog, "777");
    EXPECT_EQ(dialog->table()->rowCount(), 0);
    EXPECT_EQ(dialog->noteLabel()->text(), "В истории нет операций с устройством 00777");

    // A number that is none is said so; the list stays as it was and nothing is read.
    for (const char *wrong : {"12a", "0", "-5"}) {
        find(*dialog, "123");
        find(*dialog, wrong);
        EXPECT_EQ(dialog->table()->rowCount(), 2) << wrong;
        EXPECT_EQ(dialog->noteLabel()->text(),
                  QStringLiteral("Номер устройства должен быть от 1 до 99999: %1").arg(wrong));
        EXPECT_FALSE(form->operations().isRunning()) << wrong;
    }
}

TEST_F(HistoryWindow, WithoutADatabaseTheDialogSaysWhatOneIsFor) {
    driver.addDevice("Quorvatex", "00123");
    start(); // the open dialog at start is cancelled
    ASSERT_TRUE(form->database().DatabasePath().isEmpty());
    click("HistoryButton");
    HistoryDialog *dialog = historyButton().dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->reading());
    EXPECT_FALSE(form->operations().isRunning());
    EXPECT_EQ(dialog->table()->rowCount(), 0);
    EXPECT_FALSE(dialog->findButton()->isEnabled());
    const QString note = dialog->noteLabel()->text();
    EXPECT_TRUE(note.startsWith("База устройств не открыта.")) << note.toStdString();
    EXPECT_TRUE(note.contains("историю операций")) << note.toStdString();
}

// The rows are read by the operations' worker: the window's thread only starts the read and
// shows the rows when they come. A read asked for while an operation on the unit runs follows it.
TEST_F(HistoryWindow, AReadWaitsForTheRunningOperationAndTheWindowStaysAlive) {
    driver.addDevice("Quorvatex", "00123");
    startWithDatabase();
    HistoryDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->table()->rowCount(), 1);

    // The click only starts the read.
    dialog->unitEdit()->clear();
    dialog->FindClick();
    EXPECT_TRUE(dialog->reading());
    EXPECT_TRUE(form->operations().isRunning());
    EXPECT_EQ(dialog->noteLabel()->text(), "Чтение истории...");
    EXPECT_FALSE(dialog->findButton()->isEnabled());
    waitForRows(*dialog);
    EXPECT_EQ(dialog->table()->rowCount(), 1);

    // A new unit's read held at the gate, in the middle of its operation.
    driver.setPlugged(0, false);
    VirtualUnit &second = driver.addDevice("Quorvatex", "00456");
    second.setFault("FL_READ_VERSION", Fault::NoReply, 1);
    gate.closeWhen([&second] { return !second.requests().isEmpty(); });
    form->deviceChanged();
    ASSERT_TRUE(gate.waitAtGate());
    dialog->FindClick();
    dialog->FindClick(); // a second search while one waits starts nothing more
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->reading());
    EXPECT_EQ(dialog->noteLabel()->text(), "Чтение истории...");
    EXPECT_EQ(dialog->table()->rowCount(), 1) << "the rows shown stay until the new ones come";
    gate.open();
    waitForRows(*dialog);
    // The read came after the unit's: its row is there.
    EXPECT_EQ(column(*dialog, Unit), QStringList({"00456", "00123"}));
}

TEST_F(HistoryWindow, ADialogClosedBeforeItsRowsComeIsGoneWithoutHarm) {
    driver.addDevice("Quorvatex", "00123");
    startWithDatabase();
    HistoryDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    driver.setPlugged(0, false);
    VirtualUnit &second = driver.addDevice("Quorvatex", "00456");
    second.setFault("FL_READ_VERSION", Fault::NoReply, 1);
    gate.closeWhen([&second] { return !second.requests().isEmpty(); });
    form->deviceChanged();
    ASSERT_TRUE(gate.waitAtGate());
    dialog->FindClick();
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(historyButton().dialog(), nullptr);
    gate.open();
    settle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->operations().isRunning());

    // The button opens a new one, with the rows the store holds now.
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(column(*dialog, Unit), QStringList({"00456"}));
}

// Before the window has its settings no operation may start; the read says so instead of waiting
// for an end that never comes.
TEST_F(HistoryWindow, AReadBeforeTheWindowIsReadyEndsWithItsReason) {
    create();
    form->database().setRememberedDatabase(database());
    form->database().OpenLastClick();
    ASSERT_EQ(form->database().DatabasePath(), database());
    historyButton().HistoryClick();
    HistoryDialog *dialog = historyButton().dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->unitEdit()->text(), "") << "no unit read yet: every unit";
    EXPECT_FALSE(dialog->reading());
    EXPECT_EQ(dialog->noteLabel()->text(), "История не прочитана: окно программы ещё не готово к работе");
    EXPECT_TRUE(dialog->findButton()->isEnabled());
}

TEST_F(HistoryWindow, TheButtonHasRoomInEitherLanguageAndCoversNothing) {
    for (const Language language : {Language::Russian, Language::English}) {
        ASSERT_EQ(InstallLanguage(*qApp, language, {QStringLiteral(LUMIVANE_TRANSLATIONS_DIR)}).language,
                  language);
        start();
        // Pages get their size when shown.
        form->findChild<TabRows *>("PageControl2")->setCurrentIndex(1);
        auto *pages = form->findChild<TabRows *>("PageControl1");
        pages->setCurrentIndex(pages->indexOf(form->control(QStringLiteral("TabSheet5"))));
        QApplication::processEvents();
        auto *button = w<QPushButton>("HistoryButton");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(),
                  language == Language::English ? "Unit history..." : "История устройства...");
        EXPECT_EQ(captionProblem(button), QString());
        QWidget *page = button->parentWidget();
        EXPECT_TRUE(page->rect().contains(button->geometry()));
        // Beside it only the group whose title it stands right of; nothing else it could cover.
        for (QWidget *other : page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other == button || other->objectName() == "GroupBox5" || other->isHidden())
                continue;
            EXPECT_FALSE(other->geometry().intersects(button->geometry()))
                << other->objectName().toStdString();
        }
        // Right of the group's title, above the frame of the group.
        auto *group = form->findChild<QWidget *>("GroupBox5");
        const int titleEnd =
            group->x() + 8 + group->fontMetrics().horizontalAdvance(group->property("title").toString());
        EXPECT_GT(button->x(), titleEnd);
        form.reset();
    }
    InstallLanguage(*qApp, Language::Russian);
}

// The dialog on its own, with rows given by hand: how a write's changes are worked out when the
// rows come out of time order and for several units at once, and what it says in English.
TEST(HistoryLines, ChangesAreCountedPerUnitInTimeOrderFromTheLastWriteThatWentThrough) {
    const auto row = [](int unit, int minute, const QString &operation, bool ok, QJsonObject settings) {
        HistoryRow r;
        r.unit = unit;
        r.time = QDateTime(QDate(2027, 1, 4), QTime(10, minute), Qt::UTC);
        r.operation = operation;
        r.ok = ok;
        r.settings = std::move(settings);
        r.osUser = "eng";
        r.host = "pc";
        return r;
    };
    const QJsonObject a{{"WiFiName", "a"}, {"port", "2224"}};
    const QJsonObject b{{"WiFiName", "b"}, {"port", "2224"}};
    const QJsonObject c{{"WiFiName", "b"}, {"port", "2230"}};
    // Saved out of order: a writer that waited for the lock appended its older row later.
    std::vector<HistoryRow> rows = {row(1, 5, "write", true, b),     row(1, 1, "write", true, a),
                                    row(2, 2, "station", true, c),   row(1, 6, "write", false, c),
                                    row(1, 7, "write", true, c),     row(2, 8, "verify", true, {}),
                                    row(1, 9, "future-op", true, {})};
    const std::vector<HistoryLine> lines = HistoryLines(rows);
    ASSERT_EQ(lines.size(), rows.size());
    const struct {
        const char *what;
        const char *unit;
        QStringList changed;
        bool first;
    } expected[] = {
        {"future-op", "00001", {}, false},
        {"Проверка", "00002", {}, false},
        {"Запись", "00001", {"Порт сервера"}, false}, // from b, the failed write in between aside
        {"Запись", "00001", {"Порт сервера"}, false},
        {"Запись", "00001", {"Имя сети (SSID)"}, false},
        {"Запись станцией", "00002", {}, true},
        {"Запись", "00001", {}, true},
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].what, expected[i].what) << i;
        EXPECT_EQ(lines[i].unit, expected[i].unit) << i;
        EXPECT_EQ(lines[i].changed, expected[i].changed) << i;
        EXPECT_EQ(lines[i].firstSettings, expected[i].first) << i;
    }
    EXPECT_EQ(lines[3].result, "ошибка");
}

TEST(HistoryDialogAlone, ASearchWaitsForItsRowsAndSpeaksEnglishWithTheCatalogue) {
    ASSERT_EQ(InstallLanguage(*qApp, Language::English, {QStringLiteral(LUMIVANE_TRANSLATIONS_DIR)}).language,
              Language::English);
    std::vector<std::function<void(HistoryRead)>> pending;
    std::vector<HistoryFilter> asked;
    {
        HistoryDialog dialog(QStringLiteral("fleet.qvx"), QStringLiteral("00042"),
                             [&](const HistoryFilter &filter, std::function<void(HistoryRead)> done) {
                                 asked.push_back(filter);
                                 pending.push_back(std::move(done));
                             });
        ASSERT_EQ(asked.size(), 1u) << "the shown unit is read at once";
        EXPECT_EQ(asked[0].unit, 42);
        EXPECT_EQ(dialog.noteLabel()->text(), "Reading the history...");
        HistoryRow written;
        written.unit = 42;
        written.time = QDateTime(QDate(2027, 1, 4), QTime(10, 0), Qt::UTC);
        written.operation = "clear-log";
        written.ok = false;
        written.status = "Нет ответа\nот устройства";
        pending[0]({std::vector<HistoryRow>{written}, QString()});
        EXPECT_EQ(dialog.table()->item(0, What)->text(), "Clear log");
        // The row's own text stays as the history holds it, on one line.
        EXPECT_EQ(dialog.table()->item(0, Result)->text(), "failed: Нет ответа; от устройства");
        EXPECT_EQ(dialog.noteLabel()->text(), "Operations on unit 00042: 1");
        QStringList headers;
        for (int c = 0; c < dialog.table()->columnCount(); ++c)
            headers << dialog.table()->horizontalHeaderItem(c)->text();
        EXPECT_FALSE(headers.join(' ').contains(QRegularExpression("[А-Яа-я]")))
            << headers.join(',').toStdString();

        dialog.unitEdit()->setText("7");
        dialog.FindClick();
        ASSERT_EQ(pending.size(), 2u);
        pending[1]({std::nullopt, QStringLiteral("server gone")});
        EXPECT_EQ(dialog.noteLabel()->text(), "History not read: server gone");
        EXPECT_EQ(dialog.table()->rowCount(), 1) << "what was shown stays";
        dialog.FindClick();
        ASSERT_EQ(pending.size(), 3u);
    }
    // Rows that come after the dialog closed are dropped.
    pending[2]({std::vector<HistoryRow>{}, QString()});
    InstallLanguage(*qApp, Language::Russian);
}

} // namespace
