#include "config/read_settings.h"

#include "config/unit_bytes.h"
#include "protocol/control_point.h"
#include "protocol/parameter_block.h"
#include "protocol/text_exchange.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <functional>

namespace ReadTexts {
QString openFailed() {
    return QCoreApplication::translate("ReadTexts", "Ошибка при открытии порта USB");
}
QString versionFailed() {
    return QCoreApplication::translate("ReadTexts", "Ошибка чтения версии устройства");
}
QString unknownVersion() {
    return QCoreApplication::translate("ReadTexts", "Неизвестная версия");
}
QString notRead() {
    return QCoreApplication::translate("ReadTexts", "Параметры не были считаны");
}
QString success() {
    return QCoreApplication::translate("ReadTexts", "Данные успешно считаны из устройства");
}
QString notConfigured() {
    return QCoreApplication::translate(
        "ReadTexts", "Устройство не настроено. Заполните пустые поля и нажмите кнопку \"Установить\"");
}
} // namespace ReadTexts

namespace {

constexpr int kNotConfiguredFontSize = 12;

// sscanf over a reply that is not zero-terminated: the copy is.
int scanNumbers(const QByteArray &reply, const char *format, int *first, int *second = nullptr) {
    const QByteArray text(reply.constData(), reply.size());
    // Returns how many numbers were converted, so callers compare it with the count they need.
    return second ? std::sscanf(text.constData(), format, first, second)
                  : std::sscanf(text.constData(), format, first);
}

class SettingsReader {
public:
    explicit SettingsReader(Session &session)
        : record_(session.record), link_(session.link), status_(session.status), steps_(session.steps) {}

    bool run();
    bool linkNotOpened() const { return linkNotOpened_; }
    bool cancelled() const { return cancelled_; }
    ReadExtent extent() const {
        if (versionOnly_)
            return ReadExtent::VersionOnly;
        if (!missed_.isEmpty())
            return ReadExtent::Partial;
        return notConfigured_ ? ReadExtent::NotConfigured : ReadExtent::Whole;
    }

private:
    // One text command and what to do with its answer. apply runs only for an accepted reply, but
    // such a reply may still carry no value, so each apply for which that matters checks noValue
    // itself. A fatal query ends the read when it fails; the others are only noted.
    struct Query {
        const char *command;
        ReplyShape shape;
        const char *failure;
        bool fatal;
        std::function<void(const StepResult &)> apply;
    };

    // Runs the query; false when it failed and the read must end, or the engineer stopped it.
    bool ask(const Query &query);
    // A step has ended; false when the read stops here at the engineer's request.
    bool goOn();
    void fail(const QString &text) { status_.show(text, CommandInfo::Colour::Red); }
    void showCommand(const char *command) { status_.show(QString::fromLatin1(command)); }

    void textQueries(std::vector<Query> &queries);
    void decodeInput(int n, const QByteArray &bytes);
    void decodePoint(int n, const QByteArray &bytes);
    void decodeKey(const StepResult &reply);

    ConfigRecord &record_;
    DeviceLink &link_;
    CommandInfo &status_;
    OperationSteps *steps_;
    bool notConfigured_ = false;
    bool versionOnly_ = false;
    bool linkNotOpened_ = false;
    bool cancelled_ = false;
    QStringList missed_; // texts of the non-fatal queries that failed
};

bool SettingsReader::goOn() {
    if (Progress::stepDone(steps_))
        return true;
    // This flag is what lets the caller tell a stop from a failure, since both make run() return
    // false.
    cancelled_ = true;
    link_.Close();
    fail(OperationTexts::cancelled());
    return false;
}

bool SettingsReader::ask(const Query &query) {
    const StepResult result = RunTextStep(link_, TextCommand::format("%s", query.command), query.shape);
    if (result.accepted()) {
        query.apply(result);
        return goOn();
    }
    const QString text = QCoreApplication::translate("ReadTexts", query.failure);
    fail(text);
    if (query.fatal)
        return false;
    if (!missed_.contains(text))
        missed_.append(text);
    return goOn();
}

void SettingsReader::decodeInput(int n, const QByteArray &bytes) {
    // The reply was checked for its five bytes.
    DecodeInputEntry(record_, n, reinterpret_cast<const std::uint8_t *>(bytes.constData()));
}

// The entry is brought to exactly PointUnits::Size bytes, zero-filled or cut, because the decoder
// gets a bare pointer without a length.
void SettingsReader::decodePoint(int n, const QByteArray &bytes) {
    // Only fractions read here are padded to five digits, never one the engineer typed.
    // The reply is checked for its length; bytes that are not there would count as 0.
    const QByteArray entry = bytes.leftJustified(PointUnits::Size, '\0', true);
    DecodeControlPoint(record_, n, reinterpret_cast<const std::uint8_t *>(entry.constData()),
                       RadiusSign::Signed);
}

// Stores the key and sets the encryption flags from the type digit. The text is written only for
// types 1 and 2.
void SettingsReader::decodeKey(const StepResult &reply) {
    const int type = static_cast<int>(reply.number);
    // A type the window has no button for means no encryption, and the key stays as it was.
    if (type == 1 || type == 2) {
        // A 64-bit WEP key has 5 secret bytes and a 128-bit one 13; the other 24 bits are the
        // initialisation vector.
        const int length = type == 1 ? 5 : 13;
        // The key starts behind "WKEY=", the digit and the colon; what did not arrive counts as 0.
        QByteArray key = reply.reply.mid(7, length);
        // For example, a type 1 reply of 10 bytes yields 3 key bytes, and two zeros are appended
        // to make 5. The count is never negative, as mid() returns at most length bytes.
        key.append(QByteArray(length - key.size(), '\0'));
        record_.setText(Field::WiFiKey, WepKeyText(key));
    }
    if (type == 1) {
        record_.setFlag(Field::WEP, true);
        record_.setFlag(Field::bit64, true);
    } else if (type == 2) {
        record_.setFlag(Field::bit128, true);
        record_.setFlag(Field::WEP, true);
    } else {
        record_.setFlag(Field::NoEncr, true);
    }
}

void SettingsReader::textQueries(std::vector<Query> &q) {
    q.push_back({"FL_GET_RATE$", ReplyShape::number(4),
                 QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения периода записи"), true,
                 [this](const StepResult &r) {
                     const auto low = static_cast<std::uint16_t>(r.number);
                     if (low == 0xFFFF) {
                         notConfigured_ = true;
                         return;
                     }
                     record_.setText(Field::Edit1, QString::number(low));
                     showCommand("FL_GET_RATE$");
                 }});
    q.push_back({"GSM_GET_PERIODSEND$", ReplyShape::number(4),
                 QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения периода отправки"), true,
                 [this](const StepResult &r) {
                     if (r.noValue) {
                         notConfigured_ = true;
                         return;
                     }
                     record_.setText(Field::Edit2, QString::number(static_cast<std::int32_t>(r.number)));
                     showCommand("GSM_GET_PERIODSEND$");
                 }});
    q.push_back({"FL_GET_ADD_R$", ReplyShape::number(2),
                 QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения периода записи аналоговых входов"), true,
                 [this](const StepResult &r) {
                     if (r.noValue) {
                         notConfigured_ = true;
                         return;
                     }
                     record_.setText(Field::AnalogTime, QString::number(r.number));
                     showCommand("FL_GET_ADD_R$");
                 }});
    q.push_back({"FL_GET_COUNT_R$", ReplyShape::number(4),
                 QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения периода записи счётчиков"), true,
                 [this](const StepResult &r) {
                     if (r.noValue) {
                         notConfigured_ = true;
                         return;
                     }
                     record_.setText(Field::CounterTime, QString::number(r.number & 0xFFFF));
                     record_.setText(Field::CounterTime34, QString::number((r.number >> 16) & 0xFFFF));
                     showCommand("FL_GET_COUNT_R$");
                 }});
    q.push_back({"GSM_GET_PASSWORD$", ReplyShape::fixedText(8),
                 QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения пароля"), true, [this](const StepResult &r) {
                     if (r.noValue) {
                         notConfigured_ = true;
                         return;
                     }
                     record_.setText(Field::edPassword, unitText(r.reply));
                 }});
    q.push_back({"FL_GET_NDIST$", ReplyShape::fixedText(7),
                 QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения способа записи"), false,
                 [this](const StepResult &r) {
                     record_.setChoice(Field::WriteMethod, r.reply == "NDIST=1" ? 0 : 1);
                     showCommand("FL_GET_NDIST$");
                 }});
    q.push_back({"FL_GET_MODE$", ReplyShape::fixedText(6),
                 QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения режима работы"), false,
                 [this](const StepResult &r) {
                     int mode = 0;
                     if (scanNumbers(r.reply, "MODE=%d", &mode) == 1)
                         record_.setFlag(Field::StaticBox, !(mode & 1));
                 }});
    q.push_back({"FL_GET_WIDE$", ReplyShape::fixedText(7),
                 QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения способа записи"), false,
                 [this](const StepResult &r) { record_.setFlag(Field::WideWrite, r.reply == "RWIDE=0"); }});
    static const char *const inputCommands[] = {"GSM_GET_SMS,1$", "GSM_GET_SMS,2$", "GSM_GET_SMS,3$",
                                                "GSM_GET_SMS,4$"};
    static const char *const inputFailures[] = {
        QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения способа записи"),
        QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения способа записи 2"),
        QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения способа записи 3"),
        QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения способа записи 4")};
    for (int n = 1; n <= 4; ++n)
        q.push_back({inputCommands[n - 1], ReplyShape::record(5), inputFailures[n - 1], false,
                     [this, n](const StepResult &r) {
                         if (!r.noValue)
                             decodeInput(n, r.reply);
                     }});
    static const char *const pointCommands[] = {"GSM_GET_CPOINT1$", "GSM_GET_CPOINT2$", "GSM_GET_CPOINT3$"};
    static const char *const pointFailures[] = {
        QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения первой контрольной точки"),
        QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения второй контрольной точки"),
        QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения третьей контрольной точки")};
    for (int n = 1; n <= 3; ++n)
        q.push_back({pointCommands[n - 1], ReplyShape::record(20), pointFailures[n - 1], false,
                     [this, n](const StepResult &r) {
                         if (!r.noValue)
                             decodePoint(n, r.reply);
                     }});
}

bool SettingsReader::run() {
    // What the record knew as the unit's belongs to the unit read before; what lands now is this
    // one's, a write later sends it back as it came unless someone changes it.
    record_.forgetUnitValues();
    ConfigRecord::FromUnit landing(record_);
    // Until the version is known, only its own step is foreseen.
    Progress::plan(steps_, 1);
    if (!link_.Open()) {
        linkNotOpened_ = true;
        fail(ReadTexts::openFailed());
        return false;
    }
    LinkGuard guard(link_);

    const StepResult version =
        RunTextStep(link_, TextCommand::format("FL_READ_VERSION$"), ReplyShape::fixedText(9));
    if (!version.accepted()) {
        fail(ReadTexts::versionFailed());
        return false;
    }
    int major = 0;
    int minor = 0;
    if (scanNumbers(version.reply, "WIFI-%d.%d", &major, &minor) != 2) {
        fail(ReadTexts::unknownVersion());
        return false;
    }
    record_.setFirmwareVersion(major, minor);
    showCommand("FL_READ_VERSION$");

    if (record_.flag(Field::UnReadBox)) {
        versionOnly_ = true;
        Progress::stepDone(steps_);
        status_.show(ReadTexts::notRead(), CommandInfo::Colour::Black);
        return true;
    }
    if (record_.FirmwareVersion() >= 102) {
        Progress::plan(steps_, 2);
        if (!goOn())
            return false;
        if (!ReadParameterBlock(record_, link_, status_))
            return false;
        Progress::stepDone(steps_);
        link_.Close();
        status_.show(ReadTexts::success(), CommandInfo::Colour::Black);
        return true;
    }

    // The steps of the text path, counted from their lists: the settings, then the network module,
    // whose device addresses mean something only with static addressing and are asked only then.
    std::vector<Query> queries;
    textQueries(queries);
    const std::vector<Query> network = {
        {"GDHCP$", ReplyShape::keyNumber("DHCP", 8), QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения DHCP"),
         true,
         [this](const StepResult &r) {
             if (r.number == 1)
                 record_.setFlag(Field::AutoIP, true);
             else
                 record_.setFlag(Field::RadioButton6, true);
         }},
        {"GAUTH$", ReplyShape::keyNumber("AUTH", 8),
         QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения типа авторизации"), true,
         [this](const StepResult &r) { record_.setChoice(Field::Sert, r.number == 1 ? 1 : 0); }},
        {"GSERIP$", ReplyShape::keyValue("SERIP", 23),
         QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения IP сервера"), true,
         [this](const StepResult &r) { record_.setText(Field::ip, unitText(r.value)); }},
        {"GSERPORT$", ReplyShape::keyValue("SERPORT", 15),
         QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения SERPORT"), true,
         [this](const StepResult &r) { record_.setText(Field::port, unitText(r.value)); }},
    };
    const std::vector<Query> addresses = {
        {"GDEVIP$", ReplyShape::keyValue("DEVIP", 23), QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения DEVIP"),
         true, [this](const StepResult &r) { record_.setText(Field::DevIP, unitText(r.value)); }},
        {"GNETMASK$", ReplyShape::keyValue("NETMASK", 25),
         QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения NETMASK"), true,
         [this](const StepResult &r) { record_.setText(Field::Netmask, unitText(r.value)); }},
        {"GDEFGW$", ReplyShape::keyValue("DEFGW", 23), QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения DEFGW"),
         true, [this](const StepResult &r) { record_.setText(Field::DefGW, unitText(r.value)); }},
    };
    const std::vector<Query> wifi = {
        {"GWKEY$", ReplyShape::keyNumber("WKEY", 22), QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения WKEY"),
         true, [this](const StepResult &r) { decodeKey(r); }},
        {"GWFPOINT$", ReplyShape::keyText("WFPOINT", 44),
         QT_TRANSLATE_NOOP("ReadTexts", "Ошибка чтения WFPOINT"), true,
         [this](const StepResult &r) { record_.setText(Field::WiFiName, unitText(r.value)); }},
    };
    const int allSteps = int(1 + queries.size() + network.size() + addresses.size() + wifi.size());

    Progress::plan(steps_, allSteps);
    if (!goOn())
        return false;
    for (const Query &query : queries)
        if (!ask(query))
            return false;
    for (const Query &query : network)
        if (!ask(query))
            return false;
    if (!record_.flag(Field::RadioButton6))
        Progress::plan(steps_, allSteps - int(addresses.size()));
    if (record_.flag(Field::RadioButton6)) {
        for (const Query &query : addresses)
            if (!ask(query))
                return false;
    }
    for (const Query &query : wifi)
        if (!ask(query))
            return false;
    link_.Close();

    // An input that is no counter is an ordinary input.
    if (!record_.flag(Field::CheckBox1) && !record_.flag(Field::TempBox1))
        record_.setFlag(Field::RadioButton1, true);
    if (!record_.flag(Field::CheckBox2) && !record_.flag(Field::TempBox2))
        record_.setFlag(Field::RadioButton2, true);

    if (notConfigured_) {
        status_.setFontSize(kNotConfiguredFontSize);
        status_.show(ReadTexts::notConfigured(), CommandInfo::Colour::Black);
    } else {
        status_.show(ReadTexts::success(), CommandInfo::Colour::Black);
    }
    if (!missed_.isEmpty())
        status_.showNote(missed_.join(QStringLiteral("; ")));
    return true;
}

} // namespace

ReadOutcome ReadSettings(Session &session, ReadExtent *extent) {
    SettingsReader reader(session);
    if (reader.run()) {
        if (extent)
            *extent = reader.extent();
        return ReadOutcome::Read;
    }
    if (reader.cancelled())
        return ReadOutcome::Cancelled;
    return reader.linkNotOpened() ? ReadOutcome::LinkNotOpened : ReadOutcome::Failed;
}
