/*
 * Stands in for the user's dialogs in tests: a file dialog is logged and then takes the next
 * answer from the front of its own queue, while a message is logged and answered Ok at once.
 */
#pragma once

#include "config/record/prompts.h"

#include <deque>
#include <optional>
#include <vector>

// Prompts that answer from a script and remember what was asked. A dialog nobody scripted is
// answered as cancelled.
class ScriptedPrompts : public Prompts {
public:
    struct Shown {
        QString caption, text;
        Icon icon;
    };

    std::deque<std::optional<QString>> openAnswers, saveAnswers;
    std::vector<FileDialog> openDialogs, saveDialogs;
    std::vector<Shown> messages;

    Answer message(const QString &caption, const QString &text, Icon icon, Buttons) override {
        messages.push_back({caption, text, icon});
        return Answer::Ok;
    }
    std::optional<QString> openFile(const FileDialog &dialog) override {
        openDialogs.push_back(dialog);
        return next(openAnswers);
    }
    std::optional<QString> saveFile(const FileDialog &dialog) override {
        saveDialogs.push_back(dialog);
        return next(saveAnswers);
    }

private:
    // An empty queue and a scripted nullopt both come back as nullopt, so a test can place a
    // cancel between two real answers; an answer is used up once given.
    static std::optional<QString> next(std::deque<std::optional<QString>> &answers) {
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer.swap(answers.front());
            answers.pop_front();
        }
        return answer;
    }
};
