#include "window_fixture.h"

namespace {

class HemisphereBoxTest : public WindowTest {};

// The hemisphere boxes hold one letter: a second typed character goes nowhere, so "SN" can never
// stand in the box and be taken for north when the typed text is checked.
TEST_F(HemisphereBoxTest, TypingHoldsOneCharacter) {
    start();
    for (const char *name : {"Point1NS", "Point2EW", "Point3NS", "Point3EW"}) {
        SCOPED_TRACE(name);
        QLineEdit *edit = w<QComboBox>(name)->lineEdit();
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        typeText(edit, QStringLiteral("sw"));
        EXPECT_EQ(edit->text(), QStringLiteral("s"));
    }
}

} // namespace
