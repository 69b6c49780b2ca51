// Widget tests need one QApplication for the whole run; this main replaces gtest_main for the test
// executables that link lumivane_qt_test_main (the static gtest_main library is then never pulled
// in). Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
