#include "config/secret_mask.h"
#include "config/unit_bytes.h"

#include <gtest/gtest.h>

namespace {

// The secrets of a record holding this password and WEP key.
QStringList secretsOf(const QString &password, const QString &key, bool bit64) {
    ConfigRecord record;
    record.setText(Field::edPassword, password);
    record.setFlag(Field::WEP, true);
    record.setFlag(bit64 ? Field::bit64 : Field::bit128, true);
    record.setText(Field::WiFiKey, key);
    return SentSecretTexts(record);
}

// The secrets are what the write sends: a hexadecimal key's raw bytes as they come back in an echo,
// and the key command's echo itself, besides the texts as typed.
TEST(SecretMask, TheSecretsAreWhatTheWriteSends) {
    EXPECT_EQ(secretsOf("Passw0rd", "4B6579215A", true),
              QStringList({"Passw0rd", "4B6579215A", "Key!Z", "WKEY=1:Key!Z;"}));
    EXPECT_EQ(secretsOf("Passw0rd", "abcde", true), QStringList({"Passw0rd", "abcde", "WKEY=1:abcde;"}));
    // A key the write would refuse is never sent; its text is still hidden.
    EXPECT_EQ(secretsOf("Passw0rd", "4B65", true), QStringList({"Passw0rd", "4B65"}));
    EXPECT_EQ(secretsOf("", "", false), QStringList());
}

// A hexadecimal key may carry any byte but 00 and 24, line ends and other control bytes included:
// the echo and a mis-echo behind the failure text are masked as the key was sent, whatever those
// bytes split the text into. Every position of each such byte in a 64-bit and a 128-bit key.
TEST(SecretMask, AKeyHoldingControlBytesIsMaskedWhereverTheyStand) {
    const char controls[] = {'\x0A', '\x0D', '\x01', '\x09', '\x1B', '\x7F', ';', '\x85'};
    for (const bool bit64 : {true, false}) {
        const int length = bit64 ? 5 : 13;
        const QString type = bit64 ? "1" : "2";
        for (int at = 0; at < length; ++at) {
            for (const char control : controls) {
                QByteArray bytes(length, 'K');
                bytes[length - 1] = '\\'; // the report's key, whose echo ended in "K\\;"
                bytes[at] = control;
                SCOPED_TRACE(QStringLiteral("%1-bit key %2")
                                 .arg(bit64 ? 64 : 128)
                                 .arg(QString::fromLatin1(bytes.toHex()))
                                 .toStdString());
                const QStringList secrets =
                    secretsOf("Passw0rd", QString::fromLatin1(bytes.toHex().toUpper()), bit64);
                const QString echo = "WKEY=" + type + ":" + unitText(bytes) + ";";
                const QString misEcho = "X" + echo.mid(1);
                const struct {
                    QString text, masked;
                } cases[] = {
                    {echo, "WKEY=" + type + ":***;"},
                    {"Ошибка настройки шифрования" + misEcho, "Ошибка настройки шифрования: ***"},
                    {"Ошибка настройки шифрования" + misEcho + "\nНе записано: Точка 1",
                     "Ошибка настройки шифрования: ***\nНе записано: Точка 1"},
                    // The unit damaged one key byte: its echo is not the key, but it is masked as long
                    // as the key that was sent.
                    {"WKEY=" + type + ":" + unitText(bytes.left(length - 1)) + "Z;\nдальше",
                     "WKEY=" + type + ":***;\nдальше"},
                };
                for (const auto &c : cases) {
                    EXPECT_EQ(MaskSecrets(c.text, secrets), c.masked);
                    EXPECT_EQ(MaskSecrets(MaskSecrets(c.text, secrets), secrets), c.masked);
                }
            }
        }
    }
}

TEST(SecretMask, TheKeyCommandsTextsAreMaskedWhateverTheUnitAnswered) {
    const QStringList secrets = secretsOf("Passw0rd", "4B6579215A", true);
    const struct {
        const char *name;
        QString text, masked;
    } cases[] = {
        {"the echo as a step's text", "WKEY=1:Key!Z;", "WKEY=1:***;"},
        {"an echo with a damaged key", "WKEY=1:Kez!Z;", "WKEY=1:***;"},
        {"an echo cut short", "WKEY=2:Ke", "WKEY=2:***;"},
        {"no key in an echo of 0", "WKEY=0:;", "WKEY=0:;"},
        {"a mis-echo behind the failure text", "Ошибка настройки шифрованияXKEY=1:Kez!Z;",
         "Ошибка настройки шифрования: ***"},
        {"the failure text alone", "Ошибка настройки шифрования", "Ошибка настройки шифрования"},
        {"a red line under the failure", "Ошибка настройки шифрованияXKEY=1:Kez!Z;\nНе записано: Точка 1",
         "Ошибка настройки шифрования: ***\nНе записано: Точка 1"},
        {"the raw key anywhere else", "Различается: Key!Z", "Различается: ***"},
        {"the typed key", "ключ 4B6579215A", "ключ ***"},
        {"the password", "PASSWORD=Passw0rd;", "PASSWORD=***;"},
        {"an ordinary text", "Данные успешно записаны в устройство", "Данные успешно записаны в устройство"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MaskSecrets(c.text, secrets), c.masked);
        EXPECT_EQ(MaskSecrets(MaskSecrets(c.text, secrets), secrets),
                  c.masked); // masking twice changes nothing
    }
}

} // namespace
