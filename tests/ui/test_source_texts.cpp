// The program's own texts beside the shown ones: made with the catalogue silent on one thread only,
// and read back from the status line in the form asked for.
#include "config/read_settings.h"
#include "record/command_info.h"
#include "record/source_texts.h"
#include "settings/language.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class SourceTextsInEnglish : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(
            InstallLanguage(*qApp, Language::English, {QStringLiteral(LUMIVANE_TRANSLATIONS_DIR)}).language,
            Language::English);
    }
    void TearDown() override { InstallLanguage(*qApp, Language::Russian); }

    const QString russian = QStringLiteral("Данные успешно считаны из устройства");
};

TEST_F(SourceTextsInEnglish, ATextIsMadeInBothLanguagesAndTheLineGivesEachWhereAsked) {
    const TextPair text = RenderTwice(&ReadTexts::success);
    EXPECT_EQ(text.source, russian);
    EXPECT_EQ(text.shown, ReadTexts::success());
    EXPECT_NE(text.shown, russian);

    CommandInfo status;
    status.show(text, CommandInfo::Colour::Black);
    status.showNote(RenderTwice(&ReadTexts::notRead));
    status.setStandingNote(QStringLiteral("WKEY=1:***;"));
    EXPECT_EQ(status.text(), text.shown);
    const QString whole = InSourceTexts([&status] { return status.wholeText(); });
    EXPECT_TRUE(whole.startsWith(russian + u'\n')) << whole.toStdString();
    EXPECT_TRUE(whole.endsWith(QStringLiteral("\nWKEY=1:***;"))) << whole.toStdString();
    EXPECT_FALSE(whole.contains(ReadTexts::notRead())) << whole.toStdString();

    // Handed to another line (the window's copy of a worker's) with both forms.
    CommandInfo copy;
    copy.setState(status.state());
    EXPECT_EQ(copy.text(), text.shown);
    EXPECT_EQ(InSourceTexts([&copy] { return copy.text(); }), russian);
}

// The scope is the thread's: an operation on the worker that makes its kept texts does not turn
// the window's texts Russian meanwhile, and the other way round.
TEST_F(SourceTextsInEnglish, TheScopeSilencesTheCatalogueOnItsOwnThreadOnly) {
    const SourceTexts here;
    EXPECT_EQ(ReadTexts::success(), russian);
    QString there;
    QThread *other = QThread::create([&there] { there = ReadTexts::success(); });
    other->start();
    other->wait();
    delete other;
    EXPECT_NE(there, russian);
    EXPECT_FALSE(there.isEmpty());
}

} // namespace
