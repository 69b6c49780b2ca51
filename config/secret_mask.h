#pragma once

#include "record/config_record.h"

#include <QString>
#include <QStringList>

// The two secrets as they travel and come back: the server password, the WiFi key as typed and
// the key as the unit is sent it and echoes it (for a hexadecimal key, its raw bytes read in the
// window's code page, which the typed text never shows). Empty and very short ones are left out:
// they would hide ordinary digits and words all over the texts.
QStringList SentSecretTexts(const ConfigRecord &record);

// A text with the secrets hidden, for everything that leaves the window (terminal, JSON, report,
// history): the key command's echo "WKEY=<n>:<key>;" wherever it stands, whatever the unit put
// behind the colon; the unit's reply behind the key command's failure text; any other occurrence
// of a secret becomes "***".
QString MaskSecrets(const QString &text, const QStringList &secrets);
