/*
 * Answers the program's prompts with modal Qt dialogs over the parent window. Each call builds its
 * dialog on the stack, blocks in exec() and turns the outcome into a plain value, where an empty
 * optional means the engineer cancelled. Opening and saving share runFileDialog and differ only in
 * its save flag.
 */
#include "ui/qt_prompts.h"

#include "ui/passphrase_dialog.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

QMessageBox::Icon boxIcon(Prompts::Icon icon) {
    switch (icon) {
    case Prompts::Icon::Information:
        return QMessageBox::Information;
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    case Prompts::Icon::Error:
        return QMessageBox::Critical;
    case Prompts::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

std::optional<QString> runFileDialog(QWidget *parent, const Prompts::FileDialog &dialog, bool save) {
    QFileDialog box(parent, dialog.title, QString(), dialog.filter);
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Neither dialog requires the chosen file to exist: a new database is created by its first save.
    box.setFileMode(QFileDialog::AnyFile);
    if (!dialog.defaultExtension.isEmpty())
        box.setDefaultSuffix(dialog.defaultExtension);
    // The option is a negative one: Qt asks before overwriting only when this is a save and the
    // caller wants the question, so an open dialog has it switched off whatever confirmOverwrite
    // says.
    box.setOption(QFileDialog::DontConfirmOverwrite, !(save && dialog.confirmOverwrite));
    if (!dialog.fileName.isEmpty())
        box.selectFile(dialog.fileName);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = box.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return std::nullopt;
    return chosen.front();
}

} // namespace

Prompts::Answer QtPrompts::message(const QString &caption, const QString &text, Icon icon, Buttons buttons) {
    const bool question = buttons != Buttons::Ok;
    QMessageBox box(boxIcon(icon), caption, text,
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent_);
    // Enter and Escape both land on No here, so agreeing takes a deliberate choice of Yes.
    if (buttons == Buttons::YesNoDefaultNo) {
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    }
    const int result = box.exec();
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    // Whatever is not an explicit Yes counts as No, including a box closed without pressing a
    // button.
    return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

std::optional<QString> QtPrompts::openFile(const FileDialog &dialog) {
    return runFileDialog(parent_, dialog, false);
}

std::optional<QString> QtPrompts::saveFile(const FileDialog &dialog) {
    return runFileDialog(parent_, dialog, true);
}

std::optional<QString> QtPrompts::passphrase(const PassphraseDialog &dialog) {
    PassphraseBox box(dialog, parent_);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    // The returned string is made before box is destroyed, so the clearing of the entries in its
    // destructor does not touch it.
    return box.passphrase();
}
