#include "app/demo_panel.h"
#include "record/conversion_error.h"
#include "settings/credential_vault.h"
#include "ui/application_texts.h"
#include "ui/site_settings.h"
#include "ui/tab_rows.h"
#include "window_fixture.h"

#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace {

class WindowLifecycleTest : public WindowTest {
public:
    void writeIni(const QByteArray &content) {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray readIni() {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(WindowLifecycleTest, ConstructionGivesTitleSettingsPathAndFixedLayout) {
    TMainForm &window = create();
    EXPECT_EQ(MainForm, &window);
    const ProgramVersion version = ReadProgramVersion();
    EXPECT_EQ(window.windowTitle(),
              QStringLiteral("Lumivane %1.%2.%3").arg(version.major).arg(version.minor).arg(version.release));
    EXPECT_EQ(ApplicationTitle(), window.windowTitle());
    EXPECT_EQ(window.IniFileName(), iniPath());

    EXPECT_EQ(window.size(), QSize(365, 574));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the window is not resizable";
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w("Button5")->geometry(), QRect(10, 438, 345, 24));
    EXPECT_EQ(w("CommandInfo")->geometry(), QRect(8, 512, 345, 49));
    EXPECT_EQ(w("SerNum")->geometry(), QRect(276, 0, 85, 24));
    EXPECT_EQ(w<TabRows>("PageControl2")->currentPage(), w("TabSheet11")) << "extended view at start";
    for (const char *name : {"edPassword", "WiFiName", "WiFiKey", "Point2Latd"})
        EXPECT_EQ(text(name), QString()) << name;
    for (const char *name : {"edPoint1OnTime", "edPoint2OnTime", "edPoint3OnTime"})
        EXPECT_FALSE(enabled(name)) << name;
}

// A unit attached before the start is read once, after the settings file was loaded, so the
// window shows the unit's values rather than the file's.
TEST_F(WindowLifecycleTest, SettingsLoadBeforeTheFirstDetectionReadsTheUnit) {
    VirtualUnit &unit = driver.addDevice("Quorvatex", "12345");
    unit.settings.network["WFPOINT"] = "fleet";
    writeIni("[NET]\nWiFiName=home\n[DEVICE]\nPeriodSendDef=300\n");
    create();
    int requestsDuringLoad = -1;
    QString nameDuringLoad;
    prompts->onOpen = [&] {
        // FormShow asks for a database while it loads: nothing may have reached the unit yet.
        requestsDuringLoad = static_cast<int>(unit.requests().size());
        nameDuringLoad = form->record().text(Field::WiFiName);
        QCoreApplication::processEvents(); // as a modal dialog's own loop would
    };
    form->show();
    QCoreApplication::processEvents();
    settle();

    EXPECT_EQ(prompts->openDialogs.size(), 1u)
        << "no database remembered: the open dialog at the first start";
    EXPECT_EQ(requestsDuringLoad, 0);
    EXPECT_EQ(nameDuringLoad, QStringLiteral("home"));
    EXPECT_EQ(unit.countOf("FL_READ_VERSION$"), 1);
    EXPECT_EQ(text("WiFiName"), QStringLiteral("fleet"));
    EXPECT_EQ(w<QLabel>("SerNum")->text(), QStringLiteral("12345"));
    EXPECT_TRUE(enabled("Button5"));
}

// A device-change notice that comes before the window is shown (the demo's tool window unplugs its
// unit while it is built; the system may announce a unit at any time) starts nothing: the first
// detection runs once the settings are loaded, and no remembered field is lost, even when the window
// is closed at once.
TEST_F(WindowLifecycleTest, NothingRunsBeforeTheSettingsAreLoaded) {
    for (const bool attached : {false, true}) {
        SCOPED_TRACE(attached);
        form.reset();
        writeIni("[NET]\nWiFiName=home\n[DEVICE]\nPeriodSendDef=300\n");
        if (attached)
            driver.addDevice("Quorvatex", "12345");
        create();
        for (int notices = 0; notices < 3; ++notices) {
            form->deviceChanged();
            QCoreApplication::processEvents();
            EXPECT_FALSE(form->operations().isRunning()) << "before the settings are loaded";
        }
        for (int i = 0; i < driver.deviceCount(); ++i)
            EXPECT_TRUE(driver.unit(i).requests().isEmpty());
        EXPECT_FALSE(form->operations().run([](OperationRunner::Context &) {}));

        form->show();
        QCoreApplication::processEvents();
        settle();
        if (attached)
            EXPECT_EQ(driver.unit(0).countOf("FL_READ_VERSION$"), 1) << "one detection, after the load";
        else
            EXPECT_EQ(text("WiFiName"), QStringLiteral("home"));
        EXPECT_EQ(text("Edit2"), attached ? text("Edit2") : QStringLiteral("300"));
        form.reset();
        if (!attached) {
            const QByteArray ini = readIni();
            EXPECT_TRUE(ini.contains("WiFiName=home")) << ini.constData();
            EXPECT_TRUE(ini.contains("PeriodSendDef=300")) << ini.constData();
        }
        if (attached)
            driver.setPlugged(0, false);
    }
}

// The demo as it starts: its tool window unplugs the unit while it is built, before the window is
// shown; every remembered field survives the start and a quick close.
TEST_F(WindowLifecycleTest, TheDemosToolWindowLosesNoRememberedField) {
    writeIni("[NET]\nWiFiName=home\n[DEVICE]\nPeriodSendDef=300\n");
    DemoPanel::addUnit(driver, "90042");
    create();
    driver.onDeviceChange = [this] { form->deviceChanged(); };
    new DemoPanel(driver, *form);
    form->show();
    QCoreApplication::processEvents();
    settle();
    EXPECT_EQ(text("WiFiName"), QStringLiteral("home"));
    EXPECT_EQ(text("Edit2"), QStringLiteral("300"));
    driver.onDeviceChange = nullptr;
    form.reset();
    const QByteArray ini = readIni();
    EXPECT_TRUE(ini.contains("WiFiName=home")) << ini.constData();
    EXPECT_TRUE(ini.contains("PeriodSendDef=300")) << ini.constData();
}

TEST_F(WindowLifecycleTest, SettingsAreSavedWhenTheWindowGoes) {
    start();
    auto *edit = w<QLineEdit>("Edit1");
    edit->setFocus();
    edit->selectAll();
    typeText(edit, QStringLiteral("77"));
    click("RadioButton6");
    form.reset();
    const QByteArray ini = readIni();
    EXPECT_TRUE(ini.contains("PeriodDef=77\r\n") || ini.contains("PeriodDef=77\n")) << ini.constData();
    EXPECT_TRUE(ini.contains("AutoIP=0")) << ini.constData();
}

// A key that cannot open the sealed credentials: on Linux the key file cut short (a full disk, a
// crash while copying the folder); on Windows, where the account's own key seals and no key file
// exists, sealed values that key does not open. The window says so once at start and leaves them
// in the file when it closes, so that the mended key opens them again.
TEST_F(WindowLifecycleTest, CredentialsTheKeyCannotOpenAreKeptWithOneMessage) {
    start();
    form->record().setText(Field::edPassword, QStringLiteral("Passw0rd"));
    form->record().setText(Field::WiFiKey, QStringLiteral("abcde"));
    form.reset();
    const QByteArray sealed = readIni();
    ASSERT_TRUE(sealed.contains("ServPassDef=" + CredentialVault::kMarker.toLatin1()));
#ifdef _WIN32
    // Each sealed value with its last byte changed: what the account's key does not open.
    QByteArray unopenable = sealed;
    for (const QByteArray &name : {QByteArray("ServPassDef="), QByteArray("WiFiKey=")}) {
        const qsizetype at = unopenable.indexOf(name) + name.size() + CredentialVault::kMarker.size();
        const qsizetype end = unopenable.indexOf('\n', at);
        const QByteArray base64 = unopenable.mid(at, end - at).trimmed();
        QByteArray blob = QByteArray::fromBase64(base64);
        ASSERT_FALSE(blob.isEmpty());
        blob[blob.size() - 1] = static_cast<char>(blob.back() ^ 0x5a);
        unopenable.replace(at, base64.size(), blob.toBase64());
    }
    writeIni(unopenable);
    const QByteArray stored = unopenable;
#else
    const QString key = dir.filePath(QStringLiteral("config/credentials.key"));
    QFile keyFile(key);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    const QByteArray whole = keyFile.readAll();
    keyFile.close();
    ASSERT_TRUE(keyFile.resize(10));
    const QByteArray stored = sealed;
#endif

    start();
    std::vector<QString> told;
    for (const auto &message : prompts->messages)
        if (message.text.startsWith(QStringLiteral("Пароль сервера и ключ сети не открыты: ")))
            told.push_back(message.text);
    ASSERT_EQ(told.size(), 1u);
#ifndef _WIN32
    EXPECT_TRUE(told[0].contains(key)) << told[0].toStdString();
#endif
    EXPECT_EQ(text("edPassword"), QString());
    form.reset();
    const QByteArray after = readIni();
    for (const QByteArray &name : {QByteArray("ServPassDef="), QByteArray("WiFiKey=")}) {
        const qsizetype at = stored.indexOf(name);
        const QByteArray line = stored.mid(at, stored.indexOf('\n', at) - at);
        EXPECT_TRUE(after.contains(line)) << line.constData();
    }

#ifdef _WIN32
    writeIni(sealed);
#else
    ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly));
    keyFile.write(whole);
    keyFile.close();
#endif
    start();
    EXPECT_EQ(text("edPassword"), QStringLiteral("Passw0rd"));
    EXPECT_EQ(text("WiFiKey"), QStringLiteral("abcde"));
}

TEST_F(WindowLifecycleTest, ConversionErrorIsShownAndTheProgramGoesOn) {
    start();
    prompts->messages.clear();
    // A write that passes the refusals and then meets a period that is not a number.
    form->record().setText(Field::edPassword, QStringLiteral("ABCD1234"));
    form->record().setText(Field::ip, QStringLiteral("10.0.0.5"));
    form->record().setText(Field::Edit1, QStringLiteral("abc"));
    w("Button5")->setEnabled(true);
    form->record().setFirmwareVersion(1, 1); // as a read of a unit would have told
    click("Button5");
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_EQ(prompts->messages[0].text,
              QStringLiteral("'abc' is not a valid integer value\nПериод (интервал) записи точек"));
    EXPECT_EQ(prompts->messages[0].icon, Prompts::Icon::Error);
    EXPECT_EQ(prompts->messages[0].caption, form->windowTitle());

    // The window still works.
    click("ButtonReset");
    EXPECT_EQ(text("Edit2"), QStringLiteral("60"));
}

TEST_F(WindowLifecycleTest, StatusLineShowsColourSizeAndSecondLine) {
    start();
    auto *label = w<QLabel>("CommandInfo");
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->font().pixelSize(), 21);
    form->commandInfo().show(QStringLiteral("Ошибка <1>"), CommandInfo::Colour::Red);
    EXPECT_TRUE(label->text().contains(QStringLiteral("#ff0000")));
    EXPECT_TRUE(label->text().contains(QStringLiteral("Ошибка &lt;1&gt;")));
    form->commandInfo().show(QStringLiteral("Готово"), CommandInfo::Colour::Black);
    form->commandInfo().showNote(QStringLiteral("Файл не сохранён"));
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("<span style=\"color:#000000\">Готово")));
    EXPECT_TRUE(label->text().contains(QStringLiteral("<br><span style=\"color:#ff0000\">Файл не сохранён")));
    form->commandInfo().setFontSize(12);
    EXPECT_EQ(label->font().pixelSize(), 16);
}

} // namespace

namespace {

TEST_F(WindowLifecycleTest, LinkShowsTheMakersSiteAndUnderlinesOnHover) {
    start();
    auto *link = w<QLabel>("Link");
    EXPECT_EQ(link->text(), MakerSiteCaption());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(link->font().underline());
    const QColor resting = link->palette().color(QPalette::WindowText);

    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), resting);
}

} // namespace
