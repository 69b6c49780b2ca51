/*
 * Finds the running executable's path, loads its version block and queries the block twice: first
 * for the translation table, then for the text stored under that translation, which
 * ParseFileVersion turns into numbers.
 */
#include "ui/program_version.h"

#include <windows.h>

#include <cstdint>
#include <vector>

// The version the executable's own resource states, which Explorer and the installer show too: the
// first translation's "FileVersion". Anything missing leaves 0.0.0, and the program starts all the
// same.
ProgramVersion ReadProgramVersion() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A truncated path returns the full buffer size, so only a smaller length means a whole
        // path; otherwise 260 characters grow to 520 and the call is repeated.
        if (length < path.size())
            break;
        path.resize(path.size() * 2);
    }
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.data(), &handle);
    if (size == 0)
        return {};
    std::vector<std::uint8_t> block(size);
    if (!GetFileVersionInfoW(path.data(), 0, size, block.data()))
        return {};

    void *translation = nullptr;
    UINT translationBytes = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translation, &translationBytes) ||
        translationBytes < 4)
        return {};
    // An entry is two WORDs, language then code page: 0x0409 and 0x04B0 make the key "040904B0".
    const auto *entry = static_cast<const WORD *>(translation);
    const QString query = QStringLiteral("\\StringFileInfo\\%1\\FileVersion")
                              .arg(QString::asprintf("%08X", (unsigned(entry[0]) << 16) | entry[1]));
    void *value = nullptr;
    UINT valueChars = 0;
    if (!VerQueryValueW(block.data(), reinterpret_cast<const wchar_t *>(query.utf16()), &value,
                        &valueChars) ||
        valueChars == 0)
        return {};
    return ParseFileVersion(QString::fromWCharArray(static_cast<const wchar_t *>(value)));
}
