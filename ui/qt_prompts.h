#pragma once

#include "record/prompts.h"

class QWidget;

// The prompts as the engineer sees them: modal message boxes and file dialogs over the window.
class QtPrompts final : public Prompts {
public:
    explicit QtPrompts(QWidget *parent) : parent_(parent) {}

    Answer message(const QString &caption, const QString &text, Icon icon, Buttons buttons) override;
    std::optional<QString> openFile(const FileDialog &dialog) override;
    std::optional<QString> saveFile(const FileDialog &dialog) override;
    std::optional<QString> passphrase(const PassphraseDialog &dialog) override;

private:
    QWidget *parent_;
};
