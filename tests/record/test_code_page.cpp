#include "record/code_page.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <random>

// The table must give exactly the bytes and texts the toolkit's named codec gave where the
// program used it, so that no unit, file or window sees a difference. The codec needs ICU; where
// the build has none (Windows), there is nothing to compare with.

namespace {

const char *const kCodec = "windows-1251";

bool codecAvailable() {
    return QStringEncoder(kCodec).isValid() && QStringDecoder(kCodec).isValid();
}

// What the unit, device-database and profile conversions did: a fresh encoder per text.
QByteArray qtEncode(const QString &text) {
    QStringEncoder encoder(kCodec);
    return encoder.encode(text);
}

QString qtDecode(const QByteArray &bytes) {
    QStringDecoder decoder(kCodec);
    return decoder.decode(bytes);
}

// What the code-page check did: the encoder's error, or a round trip that does not come back.
std::optional<QByteArray> qtTo1251(const QString &text) {
    QStringEncoder encoder(kCodec);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError() || qtDecode(bytes) != text)
        return std::nullopt;
    return bytes;
}

class CodePage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!codecAvailable())
            GTEST_SKIP() << "this build of the toolkit has no windows-1251 codec to compare with";
    }
};

TEST_F(CodePage, EveryByteDecodesAsTheCodecDecodedIt) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, static_cast<char>(b));
        SCOPED_TRACE(b);
        EXPECT_EQ(Decode1251(one), qtDecode(one));
        all.append(one);
    }
    EXPECT_EQ(Decode1251(all), qtDecode(all));
    // The byte without a character reads as U+0098, not as a replacement character.
    EXPECT_EQ(Decode1251("\x98"), QString(QChar(0x98)));
}

TEST_F(CodePage, EveryCharacterEncodesAsTheCodecEncodedIt) {
    int coded = 0;
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QChar c(static_cast<char16_t>(u));
        const QString text(c);
        const auto expected = qtTo1251(text);
        bool allCoded = false;
        const QByteArray bytes = Encode1251(text, &allCoded);
        if (bytes != qtEncode(text) || To1251(text) != expected || allCoded != expected.has_value() ||
            Is1251Text(text) != expected.has_value() || Is1251Char(c) != expected.has_value()) {
            ADD_FAILURE() << "U+" << QString::number(u, 16).toStdString() << ": ours "
                          << bytes.toHex().toStdString() << ", the codec's "
                          << qtEncode(text).toHex().toStdString();
        }
        coded += expected.has_value();
    }
    // ASCII, and the 128 characters of the upper half with U+0098 among them.
    EXPECT_EQ(coded, 256);
}

// Beyond the first plane every character is a surrogate pair; none has a code, and most go out as
// one substitute.
TEST_F(CodePage, EveryCharacterBeyondTheFirstPlaneEncodesAsTheCodecEncodedIt) {
    int failures = 0;
    for (char32_t u = 0x10000; u <= 0x10FFFF && failures < 20; ++u) {
        const QString text = QString::fromUcs4(&u, 1);
        if (Encode1251(text) != qtEncode(text) || To1251(text) != std::nullopt ||
            qtTo1251(text) != std::nullopt) {
            ++failures;
            ADD_FAILURE() << "U+" << QString::number(u, 16).toStdString() << ": ours "
                          << Encode1251(text).toHex().toStdString() << ", the codec's "
                          << qtEncode(text).toHex().toStdString();
        }
    }
}

// Substitutes, surrogate pairs and lone halves in every order: each character on its own is not
// enough, as a pair goes out as one substitute and a high half at the end as nothing.
TEST_F(CodePage, TextsWithSubstitutesAndSurrogatesEncodeAsTheCodecEncodedThem) {
    const char16_t alphabet[] = {u'a',   0x0410, 0x0098, 0x0100, 0xFFFD,
                                 0x200B, 0xD83D, 0xDE00, 0xDB40, 0x0000};
    constexpr int kLetters = sizeof(alphabet) / sizeof(alphabet[0]);
    QStringList texts{QString()};
    for (int length = 1; length <= 4; ++length) {
        int count = 1;
        for (int i = 0; i < length; ++i)
            count *= kLetters;
        for (int k = 0; k < count; ++k) {
            QString text;
            for (int i = 0, x = k; i < length; ++i, x /= kLetters)
                text.append(QChar(alphabet[x % kLetters]));
            texts.append(text);
        }
    }
    std::mt19937 random(1251);
    for (int i = 0; i < 2000; ++i) {
        QString text;
        const int length = static_cast<int>(random() % 24);
        for (int j = 0; j < length; ++j)
            text.append(QChar(
                static_cast<char16_t>(random() % 3 == 0 ? random() % 0x10000 : 0x400 + random() % 0x60)));
        texts.append(text);
    }
    // The settings file kept one encoder and reset it before each text.
    QStringEncoder reused(kCodec);
    for (const QString &text : texts) {
        reused.resetState();
        const QByteArray expected = qtEncode(text);
        const QByteArray ours = Encode1251(text);
        if (ours != expected || ours != QByteArray(reused.encode(text)) || To1251(text) != qtTo1251(text) ||
            Is1251Text(text) != qtTo1251(text).has_value()) {
            QString units;
            for (const QChar c : text)
                units += QString::number(c.unicode(), 16) + u' ';
            ADD_FAILURE() << "[" << units.toStdString() << "]: ours " << ours.toHex().toStdString()
                          << ", the codec's " << expected.toHex().toStdString();
        }
    }
}

// Needs no codec: the fixed points the rest of the program relies on.
TEST(CodePageTable, KnownCharactersAndTheirBytes) {
    EXPECT_EQ(Encode1251(u"Парк-2"), QByteArray("\xCF\xE0\xF0\xEA-2"));
    EXPECT_EQ(Decode1251("\xA8\xB8\xB9\x88"), QStringLiteral("Ёё№€"));
    EXPECT_EQ(To1251(u"ключи"), QByteArray::fromHex("eaebfef7e8"));
    EXPECT_EQ(To1251(QStringLiteral("\u0100")), std::nullopt);
    EXPECT_EQ(Encode1251(QStringLiteral("a\u0100b")), QByteArray::fromHex("611a62"));
    EXPECT_EQ(Encode1251(QStringLiteral("a\U0001F600b")), QByteArray::fromHex("611a62"));
    // Invisible characters without a code go out as nothing, and still count as without a code.
    EXPECT_EQ(Encode1251(QStringLiteral("a\u200Db\uFEFF")), QByteArray("ab"));
    EXPECT_EQ(To1251(QStringLiteral("a\u200Db")), std::nullopt);
    EXPECT_TRUE(Is1251Text(QString()));
    EXPECT_FALSE(Is1251Char(QChar(0xD83D)));
    // A zero byte is a character like any other here; the callers cut at it where they must.
    EXPECT_EQ(Decode1251(QByteArray("a\0b", 3)).size(), 3);
}

} // namespace
