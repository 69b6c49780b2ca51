#include "ui/editable_combo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

bool hasListPopup(const QComboBox &box) {
    for (const QObject *child : box.children()) {
        if (qstrcmp(child->metaObject()->className(), "QComboBoxPrivateContainer") == 0)
            return true;
    }
    return false;
}

// The form's drop-downs that take typing behave as Qt's own editable combo box, whose list and
// completer are made at once; theirs are made when the list first opens and at the first key, and
// are then the same.
TEST(EditableCombo, TypesAndOpensAsQtsEditableComboBox) {
    QWidget window;
    QComboBox reference(&window);
    EditableCombo combo(&window);
    QComboBox *const boxes[] = {&reference, &combo};
    for (QComboBox *box : boxes) {
        box->addItems({QStringLiteral("Открытая"), QStringLiteral("Совместная")});
        box->setGeometry(0, 0, 125, 24);
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    reference.setEditable(true);
    combo.setEditable(true); // the form's call: EditableCombo's own, not QComboBox's
    EXPECT_TRUE(hasListPopup(reference));
    EXPECT_FALSE(hasListPopup(combo)) << "the list waits until it is opened";

    ASSERT_TRUE(combo.isEditable());
    ASSERT_NE(combo.lineEdit(), nullptr);
    EXPECT_EQ(combo.completer(), nullptr) << "the completer waits for the first key";
    EXPECT_EQ(combo.lineEdit()->text(), reference.lineEdit()->text());
    EXPECT_EQ(combo.lineEdit()->hasFrame(), reference.lineEdit()->hasFrame());
    EXPECT_EQ(combo.focusPolicy(), reference.focusPolicy());
    EXPECT_EQ(combo.testAttribute(Qt::WA_InputMethodEnabled),
              reference.testAttribute(Qt::WA_InputMethodEnabled));

    window.show();
    // The same keys give the same text and item in both. A text that names no item stays as typed;
    // one that names an item in another case takes the item's spelling.
    const struct {
        const char *typed;
        QString shown; // after Enter
    } cases[] = {{"со", QStringLiteral("со")},
                 {"xyz", QStringLiteral("xyz")},
                 {"совместная", QStringLiteral("Совместная")},
                 {"ОТКРЫТАЯ", QStringLiteral("Открытая")}};
    for (const auto &[typed, shown] : cases) {
        SCOPED_TRACE(typed);
        for (QComboBox *box : boxes) {
            box->setFocus();
            box->lineEdit()->selectAll();
            for (const QChar c : QString::fromUtf8(typed)) {
                QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
                QApplication::sendEvent(box, &press);
            }
            QTest::keyClick(box, Qt::Key_Return);
        }
        EXPECT_EQ(reference.currentText(), shown);
        EXPECT_EQ(combo.currentText(), reference.currentText());
        EXPECT_EQ(combo.currentIndex(), reference.currentIndex());
    }

    ASSERT_NE(combo.completer(), nullptr);
    EXPECT_EQ(combo.completer()->widget(), &combo);
    EXPECT_EQ(combo.completer()->model(), combo.model());
    EXPECT_EQ(combo.completer()->completionMode(), reference.completer()->completionMode());
    EXPECT_EQ(combo.completer()->caseSensitivity(), reference.completer()->caseSensitivity());
    EXPECT_EQ(combo.completer()->completionColumn(), reference.completer()->completionColumn());

    for (QComboBox *box : boxes)
        box->showPopup();
    EXPECT_TRUE(hasListPopup(combo));
    EXPECT_TRUE(combo.view()->isVisible());
    EXPECT_STREQ(combo.view()->itemDelegate()->metaObject()->className(),
                 reference.view()->itemDelegate()->metaObject()->className());
    EXPECT_EQ(combo.view()->model()->rowCount(), 2);
    for (QComboBox *box : boxes)
        box->hidePopup();

    combo.setEditable(false);
    EXPECT_FALSE(combo.isEditable());
    EXPECT_EQ(combo.lineEdit(), nullptr);
}

} // namespace
