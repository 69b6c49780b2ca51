#include "window_fixture.h"

#include <QTimeEdit>

namespace {

class TimeTypingTest : public WindowTest {};

// Digits typed into a time editor set the section the cursor is in, as in any time editor; the
// record follows.
TEST_F(TimeTypingTest, TypedDigitsSetTheSection) {
    start();
    choose("cbSendMethod", 1); // the times are editable while sending by time
    auto *edit = w<QTimeEdit>("SendTime1");
    ASSERT_TRUE(edit->isEnabled());
    const struct {
        QTime before;
        QDateTimeEdit::Section section;
        const char *typed;
        QTime after;
    } cases[] = {
        {QTime(8, 30), QDateTimeEdit::HourSection, "17", QTime(17, 30)},
        {QTime(8, 30), QDateTimeEdit::HourSection, "1745", QTime(17, 45)}, // on to the minutes
        {QTime(8, 30), QDateTimeEdit::HourSection, "5", QTime(5, 30)},     // no hour 50 and up
        {QTime(8, 30), QDateTimeEdit::HourSection, "59", QTime(5, 9)},     // 5 is an hour, 9 minutes
        {QTime(8, 30), QDateTimeEdit::HourSection, "2", QTime(2, 30)},     // waits for a second digit
        {QTime(8, 30), QDateTimeEdit::HourSection, "0", QTime(0, 30)},
        {QTime(8, 30), QDateTimeEdit::MinuteSection, "05", QTime(8, 5)},
        {QTime(8, 30), QDateTimeEdit::MinuteSection, "7", QTime(8, 7)},
        {QTime(8, 30), QDateTimeEdit::MinuteSection, "75", QTime(8, 5)}, // 7 completes; 5 starts anew
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        form->record().setTime(Field::SendTime1, c.before);
        edit->setFocus();
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(edit, &in);
        edit->setCurrentSection(c.section);
        typeText(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->time(), c.after);
        EXPECT_EQ(form->record().time(Field::SendTime1), c.after);
    }
}

} // namespace
