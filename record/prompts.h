#pragma once

#include "record/source_texts.h"

#include <QString>
#include <QStringList>
#include <optional>

// Everything that asks the engineer something: message boxes and the open / save dialogs. The
// window answers with Qt dialogs; tests script the answers.
class Prompts {
public:
    enum class Icon { Information, Warning, Error, Question };
    // YesNoDefaultNo: a question whose safe answer is no; Enter and Escape give it.
    enum class Buttons { Ok, YesNo, YesNoDefaultNo };
    enum class Answer { Ok, Yes, No };

    struct FileDialog {
        QString title;
        QString filter;           // Qt form: "Device database (*.qvx);;All files (*)"
        QString defaultExtension; // without the dot: "qvx", "bin"
        QString fileName;         // proposed name; dialogs remember the last one chosen
        bool confirmOverwrite = true;
    };

    struct PassphraseDialog {
        QString title;
        QString text;         // what the passphrase is for
        bool confirm = false; // a new passphrase: typed twice, the two the same; may be left empty
    };

    virtual ~Prompts() = default;
    virtual Answer message(const QString &caption, const QString &text, Icon icon, Buttons buttons) = 0;
    // A message with only an OK button whose text is also at hand in the program's own language,
    // for those who keep what was told.
    virtual void tell(const QString &caption, const TextPair &text, Icon icon) {
        message(caption, text.shown, icon, Buttons::Ok);
    }
    // The chosen path, or nothing when the engineer cancelled.
    virtual std::optional<QString> openFile(const FileDialog &dialog) = 0;
    virtual std::optional<QString> saveFile(const FileDialog &dialog) = 0;
    // The passphrase typed (empty when the entries were left empty), or nothing when the engineer
    // cancelled. Prompts that have no one to ask cancel.
    virtual std::optional<QString> passphrase(const PassphraseDialog &) { return std::nullopt; }
};
