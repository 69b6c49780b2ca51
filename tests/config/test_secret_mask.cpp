#include "config/secret_mask.h"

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
// besides the texts as typed.
TEST(SecretMask, TheSecretsAreWhatTheWriteSends) {
    EXPECT_EQ(secretsOf("Passw0rd", "4B6579215A", true), QStringList({"Passw0rd", "4B6579215A", "Key!Z"}));
    EXPECT_EQ(secretsOf("Passw0rd", "abcde", true), QStringList({"Passw0rd", "abcde"}));
    // A key the write would refuse is never sent; its text is still hidden.
    EXPECT_EQ(secretsOf("Passw0rd", "4B65", true), QStringList({"Passw0rd", "4B65"}));
    EXPECT_EQ(secretsOf("", "", false), QStringList());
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
        {"a red line under the failure", "Ошибка настройки шифрованияXKEY=1:Ke;\nНе записано: Точка 1",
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
