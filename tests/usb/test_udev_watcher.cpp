// The hot-plug path on the real libudev monitor: emulated bridges come and go with the "add" and
// "remove" uevents the system sends, and detection reads over the real libftdi1 backend.
#include "config/read_settings.h"
#include "device/detection.h"
#include "tests/support/scripted_prompts.h"
#include "tests/usb/usb_fixture.h"
#include "ui/hot_plug_watcher.h"
#include "ui/main_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <poll.h>

namespace {

// Takes the source's events for a while of real time: the test bed sends them at once, but they
// travel through a socket.
int changesWithin(HotPlugSource &source, int ms) {
    // Only input is asked for, and the struct serves every pass of the loop: poll rewrites just
    // its revents.
    pollfd watched{source.fd(), POLLIN, 0};
    int changes = 0;
    QElapsedTimer timer;
    timer.start();
    // The loop runs its whole time even after a change has come, so a surplus event raises this
    // count instead of leaking into the next call. Each poll waits at most 10 ms, which brings the
    // deadline back under check while the socket is silent.
    while (timer.elapsed() < ms)
        if (::poll(&watched, 1, 10) > 0)
            changes += source.drain();
    return changes;
}

// Adds the hot-plug source to the emulated bus. It is made before a test plugs its first bridge,
// so the monitor is already listening when the uevents are sent.
class UdevTest : public UsbTest {
protected:
    void SetUp() override {
        UsbTest::SetUp();
        // GTEST_SKIP in the base leaves only the base's SetUp; without this check the set-up would
        // go on with no test bed behind it.
        if (IsSkipped())
            return;
        source = makeUdevHotPlugSource();
        ASSERT_NE(source, nullptr) << "the test bed offers a udev monitor";
    }
    std::unique_ptr<HotPlugSource> source;
};

TEST_F(UdevTest, EachPlugAndUnplugIsOneChange) {
    EmulatedFt232r &bridge = plug("Quorvatex", "12345");
    EXPECT_EQ(changesWithin(*source, 150), 1) << "the bridge's repeated \"add\" counts once";
    plug("Quorvatex", "00777");
    EXPECT_EQ(changesWithin(*source, 150), 1);
    // The bridge 00777 stays on the bus, so this removal has to count as one change by itself.
    bridge.unplug();
    EXPECT_EQ(changesWithin(*source, 150), 1);
    bridge.replug();
    EXPECT_EQ(changesWithin(*source, 150), 1) << "an \"add\" after a \"remove\" is new";
}

// Detection as the window wires it: watcher, scheduler, detection and a real read of the settings.
TEST_F(UdevTest, PlugInReadsOnceUnplugResetsReplugReadsAgain) {
    ConfigRecord record;
    CommandInfo status;
    ScriptedPrompts prompts;
    QString serNum, panel;
    int reads = 0;
    // The callbacks capture the locals above by reference, so those are declared first and outlive
    // the detection.
    DeviceDetection detection(*driver, *link, clock,
                              DetectionView{[&](const QString &text) { serNum = text; },
                                            [&](const QString &text) { panel = text; }, [](bool) {},
                                            [](int) {}, [] {},
                                            [&] {
                                                ++reads;
                                                Session session{record, *link, status, prompts};
                                                return ReadSettings(session);
                                            }});
    DetectionScheduler scheduler([&] { return detection.DetectDevice(); }, 50);
    // The source moves into the watcher and the fixture's pointer is null from here on.
    HotPlugWatcher watcher(std::move(source), 50);
    ASSERT_TRUE(watcher.isWatching());
    // Connected before the first plug, so that no change goes unheard.
    QObject::connect(&watcher, &HotPlugWatcher::devicesChanged, &scheduler, &DetectionScheduler::notice);

    EmulatedFt232r &bridge = plug("Quorvatex", "12345");
    // Set after the plug yet in time for the read: the change is handled only once the event loop
    // runs, inside qWaitFor below.
    bridge.unit().settings.rate = 45;
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads == 1; }, 5000));
    EXPECT_EQ(serNum, "12345");
    EXPECT_EQ(status.text(), "Данные успешно считаны из устройства");
    EXPECT_EQ(record.text(Field::Edit1), "45");
    // 200 ms is well past the two 50 ms settings above, so a late second read would show in the
    // count.
    QTest::qWait(200);
    EXPECT_EQ(reads, 1) << "one plug-in, one read";

    bridge.unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return serNum == DeviceDetection::NoSerNumText; }, 5000));
    EXPECT_EQ(panel, DeviceDetection::NoFirmwareText);

    bridge.replug();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reads == 2; }, 5000));
    EXPECT_EQ(serNum, "12345");
}

// The window, offscreen, on the real watcher and the real backend.
TEST_F(UdevTest, WindowReadsAPluggedUnitAndForgetsItWhenUnplugged) {
    source.reset(); // the window sets up its own
    QTemporaryDir dir;
    TMainForm::Options options;
    options.executablePath = dir.filePath(QStringLiteral("lumivane"));
    options.userConfigFolder = dir.filePath(QStringLiteral("config"));
    options.prompts = std::make_unique<ScriptedPrompts>();
    options.watchHotPlug = true;
    TMainForm form(*driver, clock, std::move(options));
    form.show();
    QCoreApplication::processEvents();
    const auto text = [&](const char *name) {
        return form.control<QLineEdit>(QString::fromLatin1(name))->text();
    };
    EXPECT_EQ(form.record().text(Field::SerNum), DeviceDetection::NoSerNumText);

    EmulatedFt232r &bridge = plug("Quorvatex", "00123");
    bridge.unit().settings.rate = 45;
    // The button's enabling is the sign that the unit has been read; on a time-out the failure
    // prints the status line's text.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form.control<QPushButton>(QStringLiteral("Button5"))->isEnabled(); }, 5000))
        << form.commandInfo().text().toStdString();
    EXPECT_EQ(form.record().text(Field::SerNum), QStringLiteral("00123"));
    EXPECT_EQ(text("Edit1"), QStringLiteral("45"));
    EXPECT_EQ(form.commandInfo().text(), "Данные успешно считаны из устройства");

    bridge.unplug();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form.record().text(Field::SerNum) == DeviceDetection::NoSerNumText; }, 5000));
    EXPECT_FALSE(form.control<QPushButton>(QStringLiteral("Button5"))->isEnabled());
}

} // namespace
