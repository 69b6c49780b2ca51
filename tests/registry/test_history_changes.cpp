// Which settings a write changed, from two rows' settings: what the history can tell and what it
// cannot (a secret is kept only as whether one was written).
#include "registry/history.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

TEST(ChangedSettings, NamesWhatDiffersInTableOrderAndSecretsOnlyByPresence) {
    const QJsonObject base{
        {"WiFiName", "depot"}, {"port", "2224"}, {"VerifyBox", true}, {"WiFiKey", "***"}, {"edPassword", ""}};
    const auto with = [&base](std::initializer_list<std::pair<const char *, QJsonValue>> changes) {
        QJsonObject changed = base;
        for (const auto &[name, value] : changes)
            changed.insert(name, value);
        return changed;
    };
    const struct {
        const char *what;
        QJsonObject after;
        QStringList changed;
    } cases[] = {
        {"the same", base, {}},
        {"a text", with({{"port", "2230"}}), {"port"}},
        {"a flag and a text, in the table's order",
         with({{"port", "1"}, {"WiFiName", "x"}}),
         {"WiFiName", "port"}},
        {"a flag", with({{"VerifyBox", false}}), {"VerifyBox"}},
        {"a number where a text was", with({{"port", 2224}}), {"port"}},
        // "***" both times may be two different keys: nothing the row can show.
        {"a key written again", with({{"WiFiKey", "***"}}), {}},
        {"an old row's digest against a mark", with({{"WiFiKey", "sha256:00ff:abcd"}}), {}},
        {"a key taken away", with({{"WiFiKey", ""}}), {"WiFiKey"}},
        {"a password where none was", with({{"edPassword", "***"}}), {"edPassword"}},
        {"a setting the earlier row lacks", with({{"DefGW", "192.168.0.1"}}), {"DefGW"}},
        {"names this version does not know, last and sorted",
         with({{"zNew", 1}, {"aNew", 2}, {"port", "9"}}),
         {"port", "aNew", "zNew"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChangedSettings(base, c.after), c.changed) << c.what;
    // A setting the later row lacks is named too: what the unit holds of it is not known.
    QJsonObject fewer = base;
    fewer.remove("port");
    EXPECT_EQ(ChangedSettings(base, fewer), QStringList({"port"}));
}

} // namespace
