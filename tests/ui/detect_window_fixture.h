#pragma once

#include "config/record/prompts.h"
#include "device/clock.h"
#include "sim/virtual_d2xx.h"
#include "ui/hot_plug_watcher.h"
#include "ui/main_form.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Prompts for the window with the answers the service commands need: a confirmation and a file to
// save into. onSave runs inside the save dialog, while the operation waits for the answer.
class ServicePrompts final : public Prompts {
public:
    struct Shown {
        QString text;
        Icon icon;
    };
    std::vector<Shown> messages;
    Answer confirm = Answer::Yes;
    std::deque<QString> saveAnswers;
    std::function<void()> onSave;

    Answer message(const QString &, const QString &text, Icon icon, Buttons buttons) override {
        messages.push_back({text, icon});
        return buttons == Buttons::YesNo ? confirm : Answer::Ok;
    }
    std::optional<QString> openFile(const FileDialog &) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileDialog &) override {
        if (onSave)
            onSave();
        if (saveAnswers.empty())
            return std::nullopt;
        QString answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
};

// The window on the virtual driver in virtual time; units are attached before it is created.
class DetectWindowTest : public ::testing::Test {
protected:
    void TearDown() override { form.reset(); }

    TMainForm &create() {
        auto scripted = std::make_unique<ServicePrompts>();
        prompts = scripted.get();
        TMainForm::Options options;
        options.executablePath = dir.filePath(QStringLiteral("lumivane"));
        options.userConfigFolder = dir.filePath(QStringLiteral("config"));
        options.prompts = std::move(scripted);
        options.watchHotPlug = false;
        form = std::make_unique<TMainForm>(driver, clock, std::move(options));
        return *form;
    }
    // Created, shown (settings loaded) and the start-up notice handled.
    TMainForm &start() {
        create();
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }
    bool button5() const { return form->control(QStringLiteral("Button5"))->isEnabled(); }
    QString field(Field f) const { return form->record().text(f); }

    QTemporaryDir dir;
    VirtualClock clock;
    VirtualD2xx driver{clock};
    ServicePrompts *prompts = nullptr;
    std::unique_ptr<TMainForm> form;
};
