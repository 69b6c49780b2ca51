// Widget tests need one QApplication for the whole run; this main replaces gtest_main for the test
// executables that link lumivane_qt_test_main (the static gtest_main library is then never pulled
// in). Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#ifdef _WIN32
    // The installed program draws with vertical-only hinting (its font configuration); measured
    // with Windows' default full hinting every caption would come out a few pixels wider than the
    // program shows it.
    QFont font = QApplication::font();
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QApplication::setFont(font);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
