#pragma once

#include <QString>
#include <optional>

// Where the command line gets a profile's passphrase: the first line of --passphrase-file, or typed
// on the terminal without echo. The passphrase itself never reaches a message.
struct PassphraseAnswer {
    std::optional<QString> passphrase; // nothing: none (error says why when something failed)
    QString error;
};

// The first line of the file (its line end dropped); an empty first line is an error, not "no
// passphrase".
PassphraseAnswer PassphraseFromFile(const QString &path);
// For a profile about to be written: asked twice on the terminal; an empty answer (nothing in
// passphrase, no error) means sealing for this account.
PassphraseAnswer AskNewPassphrase();
// For a profile to be opened: asked once on the terminal; an empty answer is an error.
PassphraseAnswer AskPassphraseFor(const QString &profile);
