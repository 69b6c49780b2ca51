// Every checked-in corpus file and every input that once broke a target, run through the target's
// entry function: what the fuzzer found and what was mended stays mended, without clang.
#include "fuzz/targets/fuzz_targets.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Sorted by name, so the inputs run in a fixed order. A folder that does not exist gives an empty
// list, not an error, so the caller decides whether having no inputs is a failure.
QStringList inputsOf(const char *kind, const char *target) {
    QDir folder(
        QStringLiteral(LUMIVANE_FUZZ_FOLDER "/%1/%2").arg(QLatin1String(kind), QLatin1String(target)));
    QStringList paths;
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
        if (name != QLatin1String("README.md"))
            paths << folder.filePath(name);
    return paths;
}

class FuzzRegression : public ::testing::TestWithParam<FuzzTarget> {
protected:
    // A failed check inside a target then arrives as an exception that the tests can catch and
    // report. The switch outlives the test, hence the reset in TearDown.
    void SetUp() override { FuzzThrowOnFailure(true); }
    void TearDown() override { FuzzThrowOnFailure(false); }

    static void runAll(const FuzzTarget &target, const QStringList &paths) {
        for (const QString &path : paths) {
            SCOPED_TRACE(path.toStdString());
            QFile file(path);
            // ASSERT returns from runAll alone: an unreadable file fails the test and skips the
            // files after it.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // The try sits inside the loop, so one broken input is reported and the next ones
            // still run.
            try {
                EXPECT_EQ(target.entry(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                       static_cast<std::size_t>(bytes.size())),
                          0);
            } catch (const std::exception &broken) {
                ADD_FAILURE() << broken.what();
            }
        }
    }
};

TEST_P(FuzzRegression, SeedCorpusPasses) {
    const QStringList seeds = inputsOf("corpus", GetParam().name);
    EXPECT_FALSE(seeds.isEmpty()) << "every target has seeds made from real exchanges";
    runAll(GetParam(), seeds);
}

TEST_P(FuzzRegression, PastCrashInputsStayMended) {
    runAll(GetParam(), inputsOf("crashes", GetParam().name));
}

// Inputs no seed resembles: nothing, one byte, a run of every byte value.
TEST_P(FuzzRegression, DegenerateInputsPass) {
    QByteArray every;
    // The cast wraps at 256, so the 512 bytes hold 0 to 255 twice.
    for (int i = 0; i < 512; ++i)
        every.append(static_cast<char>(i));
    for (const QByteArray &bytes : {QByteArray(), QByteArray(1, '\x01'), every, QByteArray(3000, '\xff')}) {
        try {
            // For the empty array constData still points at a terminating zero byte, so the target
            // gets a valid pointer with length 0.
            GetParam().entry(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size()));
        } catch (const std::exception &broken) {
            ADD_FAILURE() << broken.what() << " for " << bytes.size() << " bytes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression, ::testing::ValuesIn(FuzzTargets()),
                         [](const ::testing::TestParamInfo<FuzzTarget> &info) {
                             // Becomes part of the test name, so it must be unique and made of
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

} // namespace
