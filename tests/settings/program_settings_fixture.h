#pragma once

#include "tests/support/file_bytes.h"
#include "tests/support/program_run.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// A settings file and a key folder of the test's own, and the runs of the program over them.
class ProgramSettingsTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    std::unique_ptr<ProgramRun> run() {
        return std::make_unique<ProgramRun>(path("lumivane.ini"), path("keys"));
    }
    // The value of a key as the file holds it (first match, exact case).
    QByteArray stored(const QByteArray &key) const {
        for (const QByteArray &line : readBytes(path("lumivane.ini")).split('\n'))
            if (line.startsWith(key + "="))
                return line.mid(key.size() + 1).chopped(line.endsWith('\r') ? 1 : 0);
        return "<missing>";
    }
    QTemporaryDir dir;
};
