// The English catalogue holds a finished entry for every text of every folder, and no Russian text
// reaches the user without passing through the translation.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <map>

namespace {

void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

QString sourceDir() {
    return QStringLiteral(LUMIVANE_SOURCE_DIR);
}

// Empty parts are dropped, so "ui,,cli" gives two folders; an empty name would otherwise reach
// lupdate as an argument and become a test of its own.
QStringList textFolders() {
    return QString::fromUtf8(LUMIVANE_TEXT_FOLDERS).split(u',', Qt::SkipEmptyParts);
}

// Per folder, the texts lupdate finds in it that the catalogue has no finished English for
// ("context: source"). lupdate runs over a copy, so the catalogue in the tree stays as it is.
const std::map<QString, QStringList> &unfinishedByFolder() {
    // The static is filled on the first call, so lupdate runs once per process and the folder
    // tests share its result.
    static const std::map<QString, QStringList> found = [] {
        std::map<QString, QStringList> byFolder;
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("lumivane_en.ts"));
        if (!QFile::copy(sourceDir() + QStringLiteral("/translations/lumivane_en.ts"), copy)) {
            // ADD_FAILURE is used because the ASSERT macros need a function returning void. The
            // failure belongs to the test that made the first call; later ones get the empty map.
            ADD_FAILURE() << "no translations/lumivane_en.ts";
            return byFolder;
        }
        // QFile::copy carries the permissions over, and lupdate has to rewrite the copy even when
        // the source tree is read-only.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        QProcess lupdate;
        lupdate.setWorkingDirectory(sourceDir());
        lupdate.start(QStringLiteral(LUMIVANE_LUPDATE),
                      QStringList{"-silent", "-I", ".", "-locations", "absolute", "-no-obsolete",
                                  "-source-language", "ru", "-target-language", "en"}
                          << textFolders() << QStringList{"-ts", copy});
        // False covers both a program that did not start and one still running after two minutes.
        if (!lupdate.waitForFinished(120000) || lupdate.exitCode() != 0) {
            ADD_FAILURE() << "lupdate: " << lupdate.readAllStandardError().toStdString();
            return byFolder;
        }
        QFile file(copy);
        file.open(QIODevice::ReadOnly);
        QXmlStreamReader xml(&file);
        QString context, source, location;
        // The loop relies on the order within the catalogue: a context's name comes before its
        // messages, and in a message the locations and the source come before the translation,
        // which completes the entry.
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (xml.name() == QLatin1String("location")) {
                // Only the first location is kept, so a text used in several folders is counted
                // once, against the first.
                if (location.isEmpty())
                    location = xml.attributes().value(QLatin1String("filename")).toString();
            } else if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                // The attribute is read before readElementText, which moves the reader on to the
                // end tag, where there are no attributes.
                const bool unfinished =
                    xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
                const QString text = xml.readElementText();
                if (unfinished || text.isEmpty()) {
                    // Named relative to the catalogue's own folder.
                    const QString relative =
                        QDir(sourceDir()).relativeFilePath(QDir::cleanPath(dir.filePath(location)));
                    // The first path segment is the key: with the copy in /tmp/T and the sources
                    // in /src/p, "../../src/p/ui/a.cpp" becomes "ui/a.cpp" and is filed under
                    // "ui".
                    byFolder[relative.section(u'/', 0, 0)] << context + QStringLiteral(": ") + source;
                }
                // Without this the next message would keep the previous one's location, since a
                // location is taken only while this is empty.
                location.clear();
            }
        }
        return byFolder;
    }();
    return found;
}

class CatalogueOfFolder : public ::testing::TestWithParam<QString> {};

TEST_P(CatalogueOfFolder, HoldsAFinishedEnglishEntryForEveryText) {
    const auto found = unfinishedByFolder().find(GetParam());
    // A folder absent from the map has nothing unfinished.
    const QStringList missing = found == unfinishedByFolder().end() ? QStringList() : found->second;
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " texts without English:\n"
                                   << missing.join(u'\n').toStdString();
}

// The folder name becomes the test name, where googletest takes only letters, digits and
// underscores. It also has to be a single path segment to match the map's keys.
INSTANTIATE_TEST_SUITE_P(Folders, CatalogueOfFolder, ::testing::ValuesIn(textFolders()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
