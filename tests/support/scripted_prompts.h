#pragma once

#include "record/prompts.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

// Prompts that answer from a script and remember what was asked. A file dialog nobody scripted is
// cancelled; a passphrase nobody scripted is left empty (a profile sealed for this account, as
// before there was a question); a yes/no question gets `confirm`. onOpen / onSave run inside the dialog,
// while its caller waits for the answer.
class ScriptedPrompts : public Prompts {
public:
    struct Shown {
        QString caption, text;
        Icon icon;
        Buttons buttons;
    };

    std::vector<Shown> messages;
    Answer confirm = Answer::Yes;
    std::deque<std::optional<QString>> openAnswers, saveAnswers;
    std::vector<FileDialog> openDialogs, saveDialogs;
    std::deque<std::optional<QString>> passphraseAnswers;
    std::vector<PassphraseDialog> passphraseDialogs;
    std::function<void()> onOpen, onSave;

    Answer message(const QString &caption, const QString &text, Icon icon, Buttons buttons) override {
        messages.push_back({caption, text, icon, buttons});
        return buttons == Buttons::Ok ? Answer::Ok : confirm;
    }
    std::optional<QString> openFile(const FileDialog &dialog) override {
        openDialogs.push_back(dialog);
        if (onOpen)
            onOpen();
        return next(openAnswers);
    }
    std::optional<QString> saveFile(const FileDialog &dialog) override {
        saveDialogs.push_back(dialog);
        if (onSave)
            onSave();
        return next(saveAnswers);
    }
    std::optional<QString> passphrase(const PassphraseDialog &dialog) override {
        passphraseDialogs.push_back(dialog);
        if (passphraseAnswers.empty())
            return QString();
        return next(passphraseAnswers);
    }

private:
    static std::optional<QString> next(std::deque<std::optional<QString>> &answers) {
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer.swap(answers.front());
            answers.pop_front();
        }
        return answer;
    }
};
