#include "ui/application_texts.h"

#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Drops the mnemonic marks, so "&Нет" compares equal to "Нет". The argument is a copy, and the
// widget's text stays as it is.
QString plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

// Qt's own texts speak Russian once the program has loaded Qt's translations: the question boxes'
// buttons and the file dialogs.
TEST(QtTexts, StandardButtonsAndFileDialogsSpeakRussian) {
    ASSERT_TRUE(LoadQtTranslations(*qApp)) << "Qt's Russian translations are not installed";

    QMessageBox question(QMessageBox::Question, QStringLiteral("Lumivane"), QStringLiteral("?"),
                         QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(plain(question.button(QMessageBox::Yes)->text()), QStringLiteral("Да"));
    EXPECT_EQ(plain(question.button(QMessageBox::No)->text()), QStringLiteral("Нет"));

    QFileDialog open(nullptr, QStringLiteral("Открыть"), QString(), QStringLiteral("Quorvatex db (*.qvx)"));
    open.setAcceptMode(QFileDialog::AcceptOpen);
    open.setFileMode(QFileDialog::AnyFile);
    open.show(); // the dialog's own widgets are made when it first shows
    auto *buttons = open.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr) << "Qt's own file dialog";
    QStringList buttonTexts;
    for (QAbstractButton *button : buttons->buttons())
        buttonTexts << plain(button->text());
    EXPECT_TRUE(buttonTexts.contains(QStringLiteral("Открыть"))) << buttonTexts.join(u',').toStdString();
    EXPECT_TRUE(buttonTexts.contains(QStringLiteral("Отмена"))) << buttonTexts.join(u',').toStdString();
    QStringList labels;
    for (QLabel *label : open.findChildren<QLabel *>())
        labels << plain(label->text());
    for (const QString &english :
         {QStringLiteral("Look in:"), QStringLiteral("File name:"), QStringLiteral("Files of type:")})
        EXPECT_FALSE(labels.contains(english)) << english.toStdString();
    open.hide();
#ifndef _WIN32
    // The dialog's "Тип" column. On Windows the program's file dialogs are Explorer's own, whose
    // column the system names in its own language; Qt's word for it there is never shown.
    QAbstractFileIconProvider types;
    EXPECT_EQ(types.type(QFileInfo(QDir::tempPath())), QStringLiteral("Папка"));
#endif

    QFileDialog save(nullptr, QStringLiteral("Сохранить как"));
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.show();
    QStringList saveTexts;
    for (QAbstractButton *button : save.findChild<QDialogButtonBox *>()->buttons())
        saveTexts << plain(button->text());
    EXPECT_TRUE(saveTexts.contains(QStringLiteral("Сохранить"))) << saveTexts.join(u',').toStdString();
    save.hide();
}

} // namespace
