// No Russian string literal in the program's sources outside a call that translates it: a text
// written straight into a QStringLiteral would stay Russian in the English program.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <vector>

namespace {

void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

// The few Russian literals that must stay as they are, each with its reason.
struct Kept {
    // Relative to the source root with forward slashes, the form untranslatedIn builds; the whole
    // path has to match.
    const char *file;
    const char *text; // a part of the literal
    const char *reason;
};
// A text exempts every literal of its file that contains it, case included, so a short one such as
// "д" reaches further than a whole word.
const Kept kept[] = {
    {"settings/language.cpp", "Папка", "the words Qt's own Russian catalogue lacks: Russian in any case"},
    {"settings/language.cpp", "Файл", "the words Qt's own Russian catalogue lacks: Russian in any case"},
    {"settings/language.cpp", "Диск", "the words Qt's own Russian catalogue lacks: Russian in any case"},
    {"settings/language.cpp", "Ярлык", "the words Qt's own Russian catalogue lacks: Russian in any case"},
    {"ui/language_choice.cpp", "Язык / Language", "names the choice in both languages, whichever is shown"},
    {"cli/console.cpp", "д", "a yes typed in Russian is taken whatever language the question was in"},
    {"registry/device_database.cpp", "Настройки записаны в устройство",
     "a history row's result, stored as written: the database is the same bytes in either language"},
    {"settings/manifest.cpp", "строка", "a list row's name, a value in the report and the history"},
    {"device/detection.h", "Номер",
     "the number a unit without one holds: a value of the record, sent back to the unit"},
    {"device/detection.h", "Прошивка", "the firmware a unit that gave none holds: a value of the record"},
    {"record/fields.h", "Номер", "the default number: a value of the record, sent to the unit"},
    {"record/fields.h", "Прошивка", "the default firmware: a value of the record"},
};

bool isKept(const QString &file, const QString &literal) {
    for (const Kept &k : kept)
        if (file == QLatin1String(k.file) && literal.contains(QString::fromUtf8(k.text)))
            return true;
    return false;
}

// One character from the Cyrillic block, U+0400 to U+04FF, is enough, so a mixed text such as
// "Файл %1" counts.
bool russian(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

// The calls a Russian literal may stand in: the translating ones.
bool translating(const QString &call) {
    // Names stand here without their qualifier, because the scanner keeps only the last name
    // before the parenthesis.
    static const QStringList calls = {"tr",         "translate", "QT_TRANSLATE_NOOP", "QT_TRANSLATE_NOOP3",
                                      "QT_TR_NOOP", "qtTrId"};
    return calls.contains(call);
}

struct Literal {
    // The line of the opening quote, even when a raw string runs over several lines.
    int line;
    QString text;
    QStringList calls; // the calls it stands in, innermost last
};

// The string literals of a C++ source and the calls around each, comments skipped.
std::vector<Literal> literals(const QString &code) {
    std::vector<Literal> found;
    QStringList calls; // one entry per open parenthesis: the name before it, or empty
    int line = 1;
    // The first is the name being collected, the second the last finished one, which becomes the
    // call's name if a parenthesis follows.
    QString word, lastWord;
    const auto n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code[i];
        if (c == u'\n')
            ++line;
        if (c == u'/' && i + 1 < n && code[i + 1] == u'/') {
            while (i < n && code[i] != u'\n')
                ++i;
            // The inner loop stops on the newline and the outer step passes it, so it has to be
            // counted here.
            ++line;
            word.clear();
            continue;
        }
        if (c == u'/' && i + 1 < n && code[i + 1] == u'*') {
            for (i += 2; i + 1 < n && !(code[i] == u'*' && code[i + 1] == u'/'); ++i)
                if (code[i] == u'\n')
                    ++line;
            ++i;
            continue;
        }
        if (c == u'\'' && !(i > 0 && code[i - 1].isLetterOrNumber())) { // a character, not 1'000
            // A backslash takes the next character with it, so an escaped quote does not end the
            // literal. Skipping the whole literal keeps a '"' from opening a string.
            for (++i; i < n && code[i] != u'\''; ++i)
                if (code[i] == u'\\')
                    ++i;
            continue;
        }
        if (c == u'"') {
            const int at = line;
            QString text;
            if (word.endsWith(u'R')) { // a raw string R"(...)"
                const qsizetype open = code.indexOf(u'(', i);
                // The closing mark is built from the delimiter between the quote and the
                // parenthesis. In R"x(a)x" the delimiter is x, the mark is )x" and the text is a;
                // the index then lands on the final quote.
                const QString end = u')' + code.mid(i + 1, open - i - 1) + u'"';
                const qsizetype close = code.indexOf(end, open);
                text = code.mid(open + 1, close - open - 1);
                line += text.count(u'\n');
                i = close + end.size() - 1;
            } else {
                for (++i; i < n && code[i] != u'"'; ++i) {
                    // Escapes are kept as written, backslash included, and an escaped quote does
                    // not end the text.
                    if (code[i] == u'\\')
                        text += code[i++];
                    text += code[i];
                }
            }
            // The list is copied as it stands now, so later parentheses do not change the calls
            // recorded for this literal.
            found.push_back({at, text, calls});
            // Drops a prefix such as u8 or R, which would otherwise be taken for a name.
            word.clear();
            continue;
        }
        if (c.isLetterOrNumber() || c == u'_') {
            word += c;
            continue;
        }
        if (!word.isEmpty())
            lastWord = word;
        word.clear();
        // A space leaves the last name in place, so "tr (" is still seen as a call of tr.
        if (c.isSpace())
            continue;
        if (c == u'(') {
            // A plain grouping parenthesis adds an empty name, so that its closing one removes
            // that entry and not the surrounding call's.
            calls << lastWord;
        } else if (c == u')') {
            if (!calls.isEmpty())
                calls.removeLast();
        }
        if (c != u':')
            lastWord.clear(); // "QCoreApplication::translate(" keeps its last name
    }
    return found;
}

QStringList untranslatedIn(const QString &folder) {
    QStringList found;
    const QString root = QStringLiteral(LUMIVANE_SOURCE_DIR);
    QDirIterator files(root + u'/' + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The extra one drops the slash after the root, giving "ui/a.cpp", which isKept compares
        // with its table.
        const QString relative = path.mid(root.size() + 1);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const Literal &literal : literals(QString::fromUtf8(file.readAll()))) {
            if (!russian(literal.text) || isKept(relative, literal.text))
                continue;
            // Only the innermost call counts: a Russian literal in tr(f("...")) stands in f and is
            // reported.
            if (!literal.calls.isEmpty() && translating(literal.calls.last()))
                continue;
            // The literal goes in last, so a %1 inside it is not filled by a later argument.
            found << QStringLiteral("%1:%2: \"%3\"").arg(relative).arg(literal.line).arg(literal.text);
        }
    }
    return found;
}

TEST(RussianLiterals, TheScanSeesWhichCallALiteralStandsIn) {
    // Each line tries one rule: a skipped comment, a plain call, a qualified call with another
    // call after it, a call that does not translate, and adjacent literals followed by one
    // outside. The last line mixes a block comment, a quote character, a digit separator and a raw
    // string; if any were misread, the eighth text would be lost or altered.
    const QString code =
        QString::fromUtf8("// \"Комментарий\" is skipped\n"
                          "auto a = tr(\"Первый\");\n"
                          "auto b = QCoreApplication::translate(\"Context\", \"Второй %1\").arg(f(\"x\"));\n"
                          "auto c = QStringLiteral(\"Третий\");\n"
                          "auto d = tr(\"Четвёртый\" \" и пятый\") + QString(\"Шестой\");\n"
                          "/* \"Седьмой\" */ char e = '\"'; int f = 1'000; auto g = R\"(Восьмой \"x\")\";\n");
    QStringList outside;
    for (const Literal &literal : literals(code))
        if (russian(literal.text) && (literal.calls.isEmpty() || !translating(literal.calls.last())))
            outside << QStringLiteral("%1:%2").arg(literal.line).arg(literal.text);
    EXPECT_EQ(outside, QStringList({QString::fromUtf8("4:Третий"), QString::fromUtf8("5:Шестой"),
                                    QString::fromUtf8("6:Восьмой \"x\"")}));
}

class RussianLiteralsOfFolder : public ::testing::TestWithParam<QString> {};

// A folder with no matching files passes, as nothing is found in it.
TEST_P(RussianLiteralsOfFolder, StandOnlyInTranslatingCalls) {
    const QStringList found = untranslatedIn(GetParam());
    EXPECT_TRUE(found.isEmpty()) << found.size() << " Russian literals shown untranslated:\n"
                                 << found.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RussianLiteralsOfFolder,
    ::testing::ValuesIn(QString::fromUtf8(LUMIVANE_TEXT_FOLDERS).split(u',', Qt::SkipEmptyParts)),
    [](const auto &info) { return info.param.toStdString(); });

} // namespace
