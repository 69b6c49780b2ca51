#include "ui/hot_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Shift = Qt::ShiftModifier;

struct HotKeyCase {
    const char *name;
    KeyPress press;
    HotKey expected;
};

// A case shows as its name in test listings, not as a dump of its bytes.
void PrintTo(const HotKeyCase &c, std::ostream *os) {
    *os << c.name;
}

class HotKeyTable : public ::testing::TestWithParam<HotKeyCase> {};

TEST_P(HotKeyTable, MatchesPhysicalKey) {
    EXPECT_EQ(hotKeyFor(GetParam().press), GetParam().expected);
}

const QString xcb = QStringLiteral("xcb");
const QString windows = QStringLiteral("windows");
const QString offscreen = QStringLiteral("offscreen");

INSTANTIATE_TEST_SUITE_P(
    Keys, HotKeyTable,
    ::testing::Values(
        HotKeyCase{"LatinL", {Qt::Key_L, Ctrl | Alt, 46, 0, xcb}, HotKey::ClearLog},
        HotKeyCase{"LatinR", {Qt::Key_R, Ctrl | Alt, 27, 0, xcb}, HotKey::ReadLog},
        HotKeyCase{"LatinF", {Qt::Key_F, Ctrl | Alt, 41, 0, xcb}, HotKey::ReadFullLog},
        HotKeyCase{"ShiftNotExamined", {Qt::Key_L, Ctrl | Alt | Shift, 46, 0, xcb}, HotKey::ClearLog},
        // Russian layout on X11 / Wayland: the key marked L gives Д; its key code stays.
        HotKeyCase{"RussianLayoutXcb", {0x0414, Ctrl | Alt, 46, 0, xcb}, HotKey::ClearLog},
        HotKeyCase{
            "RussianLayoutWayland", {0x041A, Ctrl | Alt, 27, 0, QStringLiteral("wayland")}, HotKey::ReadLog},
        HotKeyCase{"KeyCodeOnlyXcb", {Qt::Key_unknown, Ctrl | Alt, 41, 0, xcb}, HotKey::ReadFullLog},
        // Windows reports the virtual key of the physical key and its scan code.
        HotKeyCase{"WindowsVirtualKey", {0x0414, Ctrl | Alt, 0, 'L', windows}, HotKey::ClearLog},
        HotKeyCase{"WindowsScanCode", {Qt::Key_unknown, Ctrl | Alt, 0x13, 0, windows}, HotKey::ReadLog},
        // A platform without native codes still knows the Russian letters on those keys.
        HotKeyCase{"CyrillicWithoutCodes", {0x0410, Ctrl | Alt, 0, 0, offscreen}, HotKey::ReadFullLog},
        HotKeyCase{"CtrlOnly", {Qt::Key_L, Ctrl, 46, 0, xcb}, HotKey::None},
        HotKeyCase{"AltOnly", {Qt::Key_L, Alt, 46, 0, xcb}, HotKey::None},
        HotKeyCase{"CtrlShift", {Qt::Key_R, Ctrl | Shift, 27, 0, xcb}, HotKey::None},
        HotKeyCase{"OtherKey", {Qt::Key_K, Ctrl | Alt, 45, 0, xcb}, HotKey::None},
        // X11 key codes mean nothing on Windows, and the reverse.
        HotKeyCase{"XkbCodeOnWindows", {Qt::Key_unknown, Ctrl | Alt, 46, 0, windows}, HotKey::None},
        HotKeyCase{"WindowsScanOnXcb", {Qt::Key_unknown, Ctrl | Alt, 0x26, 0, xcb}, HotKey::None}),
    [](const ::testing::TestParamInfo<HotKeyCase> &info) { return info.param.name; });

// The filter sees the key before the focused control and consumes only the hot keys.
TEST(HotKeyFilter, ConsumesHotKeysOnlyAndOnlyForItsWindow) {
    QWidget window;
    auto *edit = new QLineEdit(&window);
    QWidget other;
    auto *otherEdit = new QLineEdit(&other);

    std::vector<HotKey> ran;
    HotKeyFilter filter(&window, [&](HotKey k) { ran.push_back(k); });
    qApp->installEventFilter(&filter);

    QKeyEvent hot(QEvent::KeyPress, Qt::Key_L, Ctrl | Alt | Shift, QStringLiteral("l"));
    QApplication::sendEvent(edit, &hot);
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, QStringLiteral("l"));
    QApplication::sendEvent(edit, &plain);
    QKeyEvent ctrlOnly(QEvent::KeyPress, Qt::Key_R, Ctrl, QStringLiteral("r"));
    QApplication::sendEvent(edit, &ctrlOnly);
    QKeyEvent elsewhere(QEvent::KeyPress, Qt::Key_F, Ctrl | Alt, QStringLiteral("f"));
    QApplication::sendEvent(otherEdit, &elsewhere);

    qApp->removeEventFilter(&filter);

    EXPECT_EQ(ran, std::vector<HotKey>{HotKey::ClearLog});
    EXPECT_EQ(edit->text(), QStringLiteral("l")) << "only the plain key reached the control";
}

} // namespace
