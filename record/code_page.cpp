/*
 * Converts between UTF-16 text and single bytes through one 128-entry table. Decoding indexes the
 * table directly. Encoding searches a copy sorted by character, which is built on first use.
 * Encode1251 does the full conversion with its substitution rules and reports whether a code
 * existed for each character; To1251 turns that report into an all-or-nothing result. Is1251Char
 * and Is1251Text ask the same lookup without producing bytes, so a text they accept is one that
 * To1251 converts.
 */
#include "record/code_page.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace {

// The characters of the bytes 0x80 .. 0xFF; the lower half is ASCII.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98: no character
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // 0xC0: А .. я
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, //
};

using Code = std::pair<char16_t, std::uint8_t>;

// The upper half by character, for the way out.
const std::array<Code, 128> &byCharacter() {
    // A function-local static is built once, on the first call, and C++ guarantees this even when
    // several threads arrive together. Later calls only read it.
    static const std::array<Code, 128> codes = [] {
        std::array<Code, 128> sorted{};
        for (std::size_t i = 0; i < kUpperHalf.size(); ++i)
            sorted[i] = {kUpperHalf[i], static_cast<std::uint8_t>(0x80 + i)};
        // Pairs compare by their first member first, so this orders the entries by character, as
        // the binary search in codeOf requires.
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }();
    return codes;
}

// The character's byte, or nothing when 1251 has no code for it.
std::optional<char> codeOf(char16_t c) {
    if (c < 0x80)
        return static_cast<char>(c);
    const auto &codes = byCharacter();
    // Byte 0 makes the key no greater than an entry with the same character, so the search lands
    // on that entry if there is one. For U+0410 it finds the pair with 0xC0; for a missing
    // character it stops at the next larger one or at the end, hence both checks below.
    const auto at = std::lower_bound(codes.begin(), codes.end(), Code{c, 0});
    if (at == codes.end() || at->first != c)
        return std::nullopt;
    return static_cast<char>(at->second);
}

// Characters that are invisible by nature (joiners, direction marks, variation selectors, the
// byte order mark, tags, ...). Where 1251 has no code for them they go out as nothing rather than
// as a substitute, as the toolkit's conversion sent them before.
bool goesOutAsNothing(char32_t c) {
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
        {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
        {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x206F},
        {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
        {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    return std::any_of(std::begin(kRanges), std::end(kRanges),
                       [c](const auto &range) { return c >= range.first && c <= range.second; });
}

} // namespace

QByteArray Encode1251(QStringView text, bool *allCoded) {
    QByteArray bytes;
    bytes.reserve(text.size());
    bool coded = true;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // A pair is judged as one character: U+1F600 gives a single 0x1A, while a tag character
        // such as U+E0041 gives no byte. A high half followed by something else gives one 0x1A,
        // and the following unit is then encoded by itself in the next round.
        if (c.isHighSurrogate()) {
            coded = false;
            if (i + 1 == n)
                break;
            if (text[i + 1].isLowSurrogate()) {
                const char32_t character = QChar::surrogateToUcs4(c, text[i + 1]);
                ++i;
                if (goesOutAsNothing(character))
                    continue;
            }
            bytes.append(Substitute1251);
        } else if (const auto code = c.isLowSurrogate() ? std::nullopt : codeOf(c.unicode())) {
            bytes.append(*code);
        } else {
            // Dropped characters count as uncoded too: a text holding U+200D yields no byte for
            // it, yet allCoded becomes false and To1251 refuses the text.
            coded = false;
            if (!goesOutAsNothing(c.unicode()))
                bytes.append(Substitute1251);
        }
    }
    if (allCoded)
        *allCoded = coded;
    return bytes;
}

std::optional<QByteArray> To1251(QStringView text) {
    bool coded = false;
    QByteArray bytes = Encode1251(text, &coded);
    if (!coded)
        return std::nullopt;
    return bytes;
}

QString Decode1251(QByteArrayView bytes) {
    // The characters start out uninitialised, so the loop must write each of them; it does,
    // because one byte gives exactly one character.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char b : bytes) {
        const auto byte = static_cast<std::uint8_t>(b);
        *out++ = QChar(byte < 0x80 ? char16_t(byte) : kUpperHalf[byte - 0x80]);
    }
    return text;
}

// An empty text passes, in agreement with To1251, which returns an empty array for it rather than
// nothing.
bool Is1251Text(QStringView text) {
    return std::all_of(text.begin(), text.end(), Is1251Char);
}

bool Is1251Char(QChar c) {
    return !c.isSurrogate() && codeOf(c.unicode()).has_value();
}
