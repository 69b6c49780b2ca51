#include "ui/key_filters.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>

namespace {

// Keys that type no printable character, spelt as private-use characters inside the typed text.
constexpr char16_t Home = 0xE000;
constexpr char16_t Delete = 0xE001;
constexpr char16_t CtrlV = 0xE002;
constexpr char16_t Enter = 0xE003;
constexpr char16_t CtrlC = 0xE004;

void typeKeys(QWidget *edit, const QString &keys) {
    for (const QChar c : keys) {
        switch (c.unicode()) {
        case Home:
            pressKey(edit, Qt::Key_Home);
            break;
        case Delete:
            pressKey(edit, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
            break;
        case CtrlV:
            pressKey(edit, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
            break;
        case CtrlC:
            pressKey(edit, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
            break;
        case Enter:
            pressKey(edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            break;
        case u'\b':
            pressKey(edit, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
            break;
        default:
            typeChar(edit, c);
        }
    }
}

QString keys(const char16_t *text) {
    return QString::fromUtf16(text);
}

struct Typing {
    const char *control;
    QString before;
    QString keys; // typed at the end of `before`
    QString after;
};

class KeyFilterTest : public WindowTest {};

TEST_F(KeyFilterTest, TypedCharactersPassOrAreDroppedPerControl) {
    start();
    // The address fields and the key take input only while they are enabled.
    form->record().setFlag(Field::RadioButton6, true);
    form->record().setFlag(Field::WEP, true);
    QGuiApplication::clipboard()->setText(QStringLiteral("42"));
    const Typing rows[] = {
        // Numbers only.
        {"port", "", keys(u"12a.5"), "125"},
        {"Edit1", "", keys(u"1 -+Ж9"), "19"},
        {"CounterTime34", "", keys(u"7\u00e9\r0"), "70"},
        // Addresses: digits and dots.
        {"ip", "", keys(u"12a.5"), "12.5"},
        {"DevIP", "", keys(u"10,0 .1"), "100.1"},
        // Network name and password: "0" to "z", "-" and "_"; no blanks, no Cyrillic.
        {"WiFiName", "", keys(u"Жab Z9:@-_;{|}~"), "abZ9:@-_;"},
        {"edPassword", "", keys(u"Пароль12"), "12"},
        // The key takes anything but ";".
        {"WiFiKey", "", keys(u"к л;ю!"), "к лю!"},
        // Coordinates: digits, and pasting.
        {"Point2Lonmm", "", keys(u"1\ue002"), "142"},
        {"Point3Lonmm", "", keys(u"5x.\ue002"), "542"},
        {"Point1Rad", "", keys(u"5 0"), "50"},
        // Pasting and copying are dropped where the filter does not list them.
        {"Edit1", "", keys(u"1\ue002"), "1"},
        {"edPassword", "ab", keys(u"\ue004\ue002"), "ab"},
        // Editing keys keep working everywhere.
        {"Edit1", "123", keys(u"\b"), "12"},
        {"port", "2224", keys(u"\ue000\ue001"), "224"},
        {"WiFiName", "net", keys(u"\b\bew"), "new"},
        // The record's limits hold while typing.
        {"Usr1", "", keys(u"123"), "12"},
        {"edPassword", "", keys(u"abcdefghij"), "abcdefgh"},
    };
    for (const Typing &row : rows) {
        SCOPED_TRACE(row.control);
        auto *edit = w<QLineEdit>(row.control);
        const Field field = *fieldByName(QString::fromLatin1(row.control));
        form->record().setText(field, row.before);
        edit->setFocus();
        edit->end(false);
        typeKeys(edit, row.keys);
        EXPECT_EQ(edit->text(), row.after);
        EXPECT_EQ(form->record().text(field), row.after);
    }
}

// The fields go to the unit and into files in code page 1251: a character it has no code for is
// dropped however it arrives (typed, pasted, committed by an input method), while a 1251 character
// outside ASCII ("€", Cyrillic) still follows the field's own rule.
TEST_F(KeyFilterTest, CharactersWithoutA1251CodeAreNeitherTypedNorPasted) {
    start();
    form->record().setFlag(Field::WEP, true);
    form->record().setFlag(Field::bit128, true);
    struct Row {
        const char *control;
        QString typed;     // one key press carrying this text; empty: none
        QString pasted;    // the clipboard pasted with Ctrl+V; empty: none
        QString committed; // an input method's commit; empty: none
        QString after;     // the field, which started as "ab"
    };
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    const Row rows[] = {
        {"WiFiKey", emoji, {}, {}, "ab"},
        {"WiFiKey", QString(QChar(0x0100)), {}, {}, "ab"},
        {"WiFiKey", QStringLiteral("€"), {}, {}, "ab€"},
        {"WiFiKey", {}, "c" + emoji, {}, "ab"},
        {"WiFiKey", {}, QStringLiteral("cд€"), {}, "abcд€"},
        {"WiFiKey", {}, {}, emoji, "ab"},
        {"WiFiKey", {}, {}, QStringLiteral("ж"), "abж"},
        {"Point1Lonmm", {}, "4" + emoji, {}, "ab"},
        {"WiFiName", emoji, {}, {}, "ab"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.control) + " " + (row.typed + row.pasted + row.committed).toStdString());
        auto *edit = w<QLineEdit>(row.control);
        const Field field = *fieldByName(QString::fromLatin1(row.control));
        form->record().setText(field, "ab");
        edit->setFocus();
        edit->end(false);
        if (!row.typed.isEmpty())
            pressKey(edit, 0, Qt::NoModifier, row.typed);
        if (!row.pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(row.pasted);
            pressKey(edit, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        }
        if (!row.committed.isEmpty()) {
            QInputMethodEvent commit;
            commit.setCommitString(row.committed);
            QApplication::sendEvent(edit, &commit);
        }
        EXPECT_EQ(edit->text(), row.after);
        EXPECT_EQ(form->record().text(field), row.after);
    }
}

TEST(KeyFilterTable, EveryFilteredControlHasItsFilter) {
    // The table of controls by filter; a control missing here would accept anything.
    EXPECT_EQ(KeyFilterFor(u"port"), KeyFilter::EditKeyPress);
    EXPECT_EQ(KeyFilterFor(u"Usr2"), KeyFilter::EditKeyPress);
    EXPECT_EQ(KeyFilterFor(u"Netmask"), KeyFilter::ipKeyPress);
    EXPECT_EQ(KeyFilterFor(u"WiFiName"), KeyFilter::PassEdit);
    EXPECT_EQ(KeyFilterFor(u"Point3Lonmm"), KeyFilter::Point1LatdKeyPress);
    EXPECT_EQ(KeyFilterFor(u"edPoint2OnTime"), KeyFilter::Point1LatdKeyPress);
    EXPECT_EQ(KeyFilterFor(u"WiFiKey"), KeyFilter::WiFiKeyKeyPress);
    EXPECT_EQ(KeyFilterFor(u"Sert"), std::nullopt);
}

} // namespace
