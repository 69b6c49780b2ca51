#include "registry/file_store_merge.h"

#include "registry/file_store_text.h"

#include <QHash>

using namespace DatabaseText;

namespace {

// The change's entry as it goes into the file, with the fields only other tools fill taken from the
// unit's line in the file where the change has none.
QByteArray changedLine(const EntryChange &change, const std::optional<QByteArray> &current) {
    DeviceEntry entry = change.entry;
    if (current) {
        if (const auto old = ParseEntryLine(*current)) {
            for (auto field : {&DeviceEntry::PIN, &DeviceEntry::TELNUM, &DeviceEntry::USSD,
                               &DeviceEntry::APNAPN, &DeviceEntry::APNUSR, &DeviceEntry::APNPWD})
                if ((entry.*field).isEmpty())
                    entry.*field = (*old).*field;
        }
    }
    return FormatEntryLine(entry);
}

} // namespace

MergedDatabase MergeChanges(const QByteArray &text, const std::vector<EntryChange> &changes,
                            const UnitWrittenAt &writtenAtMs) {
    MergedDatabase merged;
    const auto layout = ReadLayout(text);
    if (!layout || changes.empty()) {
        merged.text = text;
        return merged;
    }

    QHash<int32_t, int> changeOf;
    changeOf.reserve(static_cast<qsizetype>(changes.size()));
    for (size_t k = 0; k < changes.size(); ++k)
        changeOf.insert(changes[k].entry.Number, static_cast<int>(k));

    // The lines the reader takes for each changed unit, in file order; the last one gives its values.
    std::vector<std::pair<size_t, int>> hits; // line, change
    std::vector<int> lastHit(changes.size(), -1);
    for (size_t i = 0; i < layout->lines.size(); ++i) {
        const int32_t number = layout->lines[i].number;
        if (number == 0)
            continue;
        const auto k = changeOf.constFind(number);
        if (k == changeOf.constEnd())
            continue;
        lastHit[static_cast<size_t>(*k)] = static_cast<int>(i);
        hits.emplace_back(i, *k);
    }

    std::vector<QByteArray> lines(changes.size());
    std::vector<bool> apply(changes.size(), false);
    for (size_t k = 0; k < changes.size(); ++k) {
        std::optional<QByteArray> current;
        if (lastHit[k] >= 0) {
            const Layout::Line &line = layout->lines[static_cast<size_t>(lastHit[k])];
            current = text.mid(line.offset, line.length);
        }
        const bool theirsChanged = current != changes[k].readLine;
        std::optional<qint64> theirsAt;
        if (theirsChanged && writtenAtMs)
            theirsAt = writtenAtMs(changes[k].entry.Number);
        apply[k] = !theirsAt || *theirsAt <= changes[k].madeAtMs;
        if (apply[k])
            lines[k] = changedLine(changes[k], current);
        else
            merged.keptNewer.append(changes[k].entry.Number);
    }

    QByteArray inserted;
    qint64 insertedLines = 0;
    for (size_t k = 0; k < changes.size(); ++k) {
        if (apply[k] && lastHit[k] < 0) {
            inserted += lines[k];
            ++insertedLines;
        }
    }
    // The last counted line may end without a line end (the end of a hand-written file): the new
    // lines must not run on from it. A piece cut at the reader's size already ends where it is.
    qint64 extraPieces = 0;
    const bool lastReplaced = !hits.empty() && hits.back().first == layout->lines.size() - 1 &&
                              apply[static_cast<size_t>(hits.back().second)];
    if (insertedLines > 0 && !layout->lines.empty() && !lastReplaced) {
        const Layout::Line &last = layout->lines.back();
        if (text[last.offset + last.length - 1] != '\n' && last.length < kLineChunk) {
            inserted.prepend("\r\n");
            extraPieces = last.length + 2 > kLineChunk ? 1 : 0;
        }
    }

    QByteArray &out = merged.text;
    out.reserve(text.size() + inserted.size() + static_cast<qsizetype>(hits.size()) * 64 + 32);
    out.append(text.constData(), layout->countLineStart);
    if (insertedLines > 0) {
        // The count line keeps its own line end (a file written with LF alone stays so).
        const QByteArrayView was = QByteArrayView(text).sliced(layout->countLineStart,
                                                               layout->entriesStart - layout->countLineStart);
        out += QByteArray::number(static_cast<qint64>(layout->lines.size()) + extraPieces + insertedLines);
        out += was.endsWith('\n') && !was.endsWith("\r\n") ? " records\n" : " records\r\n";
    } else
        out.append(text.constData() + layout->countLineStart, layout->entriesStart - layout->countLineStart);
    qsizetype pos = layout->entriesStart;
    for (const auto &[i, k] : hits) {
        if (!apply[static_cast<size_t>(k)])
            continue;
        const Layout::Line &line = layout->lines[i];
        out.append(text.constData() + pos, line.offset - pos);
        out += lines[static_cast<size_t>(k)];
        pos = line.offset + line.length;
    }
    const qsizetype countedEnd = layout->countedEnd();
    out.append(text.constData() + pos, countedEnd - pos);
    out += inserted;
    out.append(text.constData() + countedEnd, text.size() - countedEnd);
    return merged;
}
