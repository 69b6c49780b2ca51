// Every step of every operation on the unit, times every way a reply can go wrong. The steps are
// the requests a clean run of the operation sends, so a step added to an operation joins the
// matrix by itself; what each step is called when it fails is listed here.
#include "config/read_settings.h"
#include "config/service_commands.h"
#include "config/write_settings.h"
#include "protocol/frame_exchange.h"
#include "registry/device_database.h"
#include "sim/sample_unit.h"
#include "tests/support/unit_rig.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

enum class Operation { TextRead, TextWrite, FramedRead, FramedWrite, Dump };
enum class Column { Silent, Short, ExtraBytes, WrongContent, ErrorReply, Unplugged };

const char *name(Operation op) {
    switch (op) {
    case Operation::TextRead:
        return "text read";
    case Operation::TextWrite:
        return "text write";
    case Operation::FramedRead:
        return "framed read";
    case Operation::FramedWrite:
        return "framed write";
    case Operation::Dump:
        return "debug-log dump";
    }
    return "";
}

const char *name(Column column) {
    switch (column) {
    case Column::Silent:
        return "silent";
    case Column::Short:
        return "short";
    case Column::ExtraBytes:
        return "extra bytes";
    case Column::WrongContent:
        return "wrong content";
    case Column::ErrorReply:
        return "error reply";
    case Column::Unplugged:
        return "unplugged";
    }
    return "";
}

constexpr Column kColumns[] = {Column::Silent,       Column::Short,      Column::ExtraBytes,
                               Column::WrongContent, Column::ErrorReply, Column::Unplugged};

// What a step is called when it fails: the texts of its own failure (a text the status line or the
// message box may show at this step and at no other). Keyed by the request's leading text.
struct StepTexts {
    const char *request;
    std::vector<QString> own;
};

std::vector<StepTexts> stepTexts() {
    const QString sendFailed = "Ошибка отправки данных устройству";
    const QString logFailed = "Ошибка при очистке debug лога";
    return {
        // the read, older firmware
        {"FL_READ_VERSION$", {"Ошибка чтения версии устройства", "Неизвестная версия"}},
        {"FL_GET_RATE$", {"Ошибка чтения периода записи"}},
        {"GSM_GET_PERIODSEND$", {"Ошибка чтения периода отправки"}},
        {"FL_GET_ADD_R$", {"Ошибка чтения периода записи аналоговых входов"}},
        {"FL_GET_COUNT_R$", {"Ошибка чтения периода записи счётчиков"}},
        {"GSM_GET_PASSWORD$", {"Ошибка чтения пароля"}},
        {"FL_GET_NDIST$", {"Ошибка чтения способа записи"}},
        {"FL_GET_MODE$", {"Ошибка чтения режима работы"}},
        {"FL_GET_WIDE$", {"Ошибка чтения способа записи"}},
        {"GSM_GET_SMS,1$", {"Ошибка чтения способа записи"}},
        {"GSM_GET_SMS,2$", {"Ошибка чтения способа записи 2"}},
        {"GSM_GET_SMS,3$", {"Ошибка чтения способа записи 3"}},
        {"GSM_GET_SMS,4$", {"Ошибка чтения способа записи 4"}},
        {"GSM_GET_CPOINT1$", {"Ошибка чтения первой контрольной точки"}},
        {"GSM_GET_CPOINT2$", {"Ошибка чтения второй контрольной точки"}},
        {"GSM_GET_CPOINT3$", {"Ошибка чтения третьей контрольной точки"}},
        {"GDHCP$", {"Ошибка чтения DHCP"}},
        {"GAUTH$", {"Ошибка чтения типа авторизации"}},
        {"GSERIP$", {"Ошибка чтения IP сервера"}},
        {"GSERPORT$", {"Ошибка чтения SERPORT"}},
        {"GDEVIP$", {"Ошибка чтения DEVIP"}},
        {"GNETMASK$", {"Ошибка чтения NETMASK"}},
        {"GDEFGW$", {"Ошибка чтения DEFGW"}},
        {"GWKEY$", {"Ошибка чтения WKEY"}},
        {"GWFPOINT$", {"Ошибка чтения WFPOINT"}},
        // the write: the debug log first, then the set commands
        {"DEBUG_GET_PTR$", {logFailed}},
        {"DEBUG_CLEAR_LOG$", {logFailed}},
        {"DHCP=", {"Ошибка задания DHCP"}},
        {"AUTH=", {"Ошибка задания проверки подлинности"}},
        {"WFPOINT=", {"Ошибка настройки точки доступа"}},
        {"WKEY=", {"Ошибка настройки шифрования"}},
        {"DEVIP=", {"Ошибка настройки IP устройства"}},
        {"NETMASK=", {"Ошибка настройки маски сети"}},
        {"DEFGW=", {"Ошибка настройки шлюза"}},
        {"DEVMAC=", {"Ошибка MAC адреса устройства"}},
        {"SERPORT=", {"Ошибка настройки порта"}},
        {"SERIP=", {"Ошибка настройки IP сервера"}},
        {"GSM_SET_SMS,", {sendFailed}},
        {"GSM_SET_SERNUM,", {sendFailed}},
        {"FL_CHANGE_WIDE,", {sendFailed}},
        {"FL_SET_MODE,", {"Ошибка установки режима работы"}},
        {"GSM_SET_CPOINT1,", {"Ошибка установки первой контрольной точки", sendFailed}},
        {"GSM_SET_CPOINT2,", {"Ошибка установки второй контрольной точки", sendFailed}},
        {"GSM_SET_CPOINT3,", {"Ошибка установки третьей контрольной точки", sendFailed}},
        {"FL_SET_RATE,", {sendFailed}},
        {"GSM_SET_PERIODSEND,", {sendFailed}},
        {"FL_SET_ADD_R,", {"Ошибка установки периода записи аналоговых данных"}},
        {"FL_SET_COUNT_R,", {"Ошибка установки периода записи счётчиков"}},
        {"GSM_SET_PASSWORD,", {sendFailed}},
        {"FL_CHANGE_NDIST,", {sendFailed}},
        // the dump
        {"DEBUG_LOG_SIZE$", {"Ошибка при чтении отладочного журнала"}},
        {"DEBUG_READ_LOG,", {"Ошибка при чтении отладочного журнала"}},
        // every frame of the parameter block, read or write
        {"HDRV", {"Ошибка при считывании параметров.", "Неверный ответ прибора.", "Ошибка CRC"}},
    };
}

const std::vector<QString> &ownTexts(const QByteArray &request) {
    static const std::vector<StepTexts> table = stepTexts();
    // The dump and the write both start with the debug log; the longest matching key wins.
    const StepTexts *best = nullptr;
    for (const StepTexts &row : table)
        if (request.startsWith(row.request) && (!best || qstrlen(row.request) > qstrlen(best->request)))
            best = &row;
    static const std::vector<QString> none;
    return best ? best->own : none;
}

// One run of an operation against a unit holding the sample configuration, and what it left.
struct Outcome {
    bool succeeded = false;
    QString text; // the status line, or for the dump the last message box
    QString note;
    bool linkOpen = true;
    int unitsRecorded = 0;
    bool databaseFileWritten = false;
    QList<QByteArray> requests;
};

struct Step {
    QByteArray request; // the whole request; for a frame only its header matters
    int frameCode = -1;
};

Outcome run(Operation op, const std::optional<Step> &faulty, Column column) {
    UnitRig rig;
    LoadSampleConfiguration(rig.unit);
    const bool framed = op == Operation::FramedRead || op == Operation::FramedWrite;
    rig.useFirmware(framed ? "1.02" : "1.01");
    rig.unit.debugLog = QByteArray(600, 'L');
    QTemporaryDir dir;
    DeviceDatabase database(rig.record, rig.status, rig.prompts);
    database.setRememberedDatabase(dir.filePath("units.qvx"));
    database.OpenLastClick();
    const bool write = op == Operation::TextWrite || op == Operation::FramedWrite;
    if (write) {
        // The window holds what a read of this unit showed.
        EXPECT_TRUE(ReadSettings(rig.session) == ReadOutcome::Read);
        UnitRig::makeWritable(rig.record);
    }
    rig.unit.clearLog();
    rig.status.show(QString());

    if (faulty) {
        Fault fault = Fault::NoReply;
        switch (column) {
        case Column::Silent:
            fault = Fault::NoReply;
            break;
        case Column::Short:
            fault = Fault::ShortReply;
            break;
        case Column::ExtraBytes:
            fault = Fault::ExtraBytes;
            break;
        case Column::WrongContent:
            fault = Fault::WrongEcho;
            break;
        case Column::ErrorReply:
            // A frame carries the unit's error index; a text reply has only "EMPTY" to say no.
            fault = faulty->frameCode >= 0 ? Fault::ErrorReply : Fault::Empty;
            break;
        case Column::Unplugged:
            fault = Fault::Unplugged;
            break;
        }
        if (faulty->frameCode >= 0)
            rig.unit.setFrameFault(faulty->frameCode, fault, -1, 4);
        else
            rig.unit.setFault(faulty->request, fault);
    }

    Outcome result;
    switch (op) {
    case Operation::TextRead:
    case Operation::FramedRead:
        result.succeeded = ReadSettings(rig.session) == ReadOutcome::Read;
        break;
    case Operation::TextWrite:
    case Operation::FramedWrite:
        result.succeeded = WriteSettings(rig.session, database.recordUnitCallback()).written();
        break;
    case Operation::Dump: {
        ServiceCommands commands(rig.session);
        rig.prompts.saveAnswers.push_back(dir.filePath("log.bin"));
        commands.ReadDebugLog(false);
        result.succeeded = !rig.prompts.messages.empty() &&
                           rig.prompts.messages.back().text == "Отладочный журнал успешно считан.";
        break;
    }
    }
    result.text = op == Operation::Dump
                      ? (rig.prompts.messages.empty() ? QString() : rig.prompts.messages.back().text)
                      : rig.status.text();
    result.note = rig.status.note();
    result.linkOpen = rig.driver.deviceCount() > 0 && rig.driver.isOpen(0);
    result.unitsRecorded = database.deviceRegister().count();
    result.databaseFileWritten = QFileInfo::exists(dir.filePath("units.qvx"));
    result.requests = rig.unit.requests();
    return result;
}

QString successText(Operation op) {
    switch (op) {
    case Operation::TextRead:
    case Operation::FramedRead:
        return "Данные успешно считаны из устройства";
    case Operation::TextWrite:
    case Operation::FramedWrite:
        return "Данные успешно записаны в устройство";
    case Operation::Dump:
        return "Отладочный журнал успешно считан.";
    }
    return {};
}

// The distinct steps of a clean run, in the order they were first sent.
std::vector<Step> stepsOf(const Outcome &clean) {
    std::vector<Step> steps;
    QList<QByteArray> seen;
    for (const QByteArray &request : clean.requests) {
        Step step{request};
        QByteArray key = request;
        if (request.startsWith("HDRV") && request.size() >= FrameHeaderSize) {
            step.frameCode =
                static_cast<std::uint8_t>(request[12]) | (static_cast<std::uint8_t>(request[13]) << 8);
            key = "frame " + QByteArray::number(step.frameCode);
        }
        if (seen.contains(key))
            continue;
        seen.append(key);
        steps.push_back(step);
    }
    return steps;
}

// The network module's queries ("GDHCP$", "GWFPOINT$"), answered "key=value;".
bool keyValueQuery(const QByteArray &request) {
    return request.startsWith('G') && !request.contains('_') && request.endsWith('$');
}

bool mentions(const Outcome &r, const std::vector<QString> &texts) {
    for (const QString &text : texts)
        if (r.text.contains(text) || r.note.contains(text))
            return true;
    return false;
}

TEST(FaultMatrix, EveryStepTimesEveryFaultClosesTheLinkAndSaysWhichStep) {
    int cells = 0;
    for (const Operation op : {Operation::TextRead, Operation::TextWrite, Operation::FramedRead,
                               Operation::FramedWrite, Operation::Dump}) {
        const Outcome clean = run(op, std::nullopt, Column::Silent);
        ASSERT_TRUE(clean.succeeded) << name(op) << ": " << clean.text.toStdString();
        ASSERT_EQ(clean.text, successText(op));
        const std::vector<Step> steps = stepsOf(clean);
        ASSERT_GE(steps.size(), op == Operation::Dump ? 4u : 5u) << name(op);

        for (const Step &step : steps) {
            const std::vector<QString> &own = ownTexts(step.request);
            ASSERT_FALSE(own.empty()) << "no texts listed for " << step.request.toStdString();
            for (const Column column : kColumns) {
                SCOPED_TRACE(std::string(name(op)) + ", " + step.request.left(24).toStdString() + ", " +
                             name(column));
                ++cells;
                const Outcome r = run(op, step, column);
                EXPECT_FALSE(r.linkOpen);
                // "EMPTY" is how a unit says it holds no value: a read then ends asking for the
                // empty fields to be filled.
                const bool cleanEnd =
                    r.succeeded &&
                    (r.text == successText(op) ||
                     (column == Column::ErrorReply &&
                      r.text ==
                          "Устройство не настроено. Заполните пустые поля и нажмите кнопку \"Установить\""));
                if (column == Column::Unplugged) {
                    // Everything after the step fails too; the first failure that ends the
                    // operation speaks, which need not be this step's when its own is not fatal.
                    EXPECT_FALSE(r.succeeded) << r.text.toStdString();
                } else if (column == Column::Silent ||
                           (column == Column::Short && !keyValueQuery(step.request))) {
                    // The step cannot have gone through: it says so, in the line or below it. A
                    // key-value reply has no size of its own: its last byte closes it, whatever it
                    // is, so one byte short it is still taken (and the value is one byte shorter).
                    EXPECT_TRUE(mentions(r, own)) << r.text.toStdString() << " / " << r.note.toStdString();
                } else {
                    // A reply the step tolerates ends like a clean run; any other says so.
                    EXPECT_TRUE(cleanEnd || mentions(r, own))
                        << r.text.toStdString() << " / " << r.note.toStdString();
                }
                if (!r.succeeded && op != Operation::Dump) {
                    EXPECT_NE(r.text, successText(op));
                }

                if (op == Operation::TextWrite || op == Operation::FramedWrite) {
                    // A unit is entered into the database once it holds its new password; the last
                    // text step (the write method) comes after that and cannot take it back.
                    bool passwordTaken = r.succeeded;
                    for (const QByteArray &request : r.requests)
                        passwordTaken = passwordTaken || request.startsWith("FL_CHANGE_NDIST");
                    EXPECT_EQ(r.unitsRecorded, passwordTaken ? 1 : 0);
                    EXPECT_EQ(r.databaseFileWritten, passwordTaken);
                }
            }
        }
    }
    // five operations of a handful of steps or more, six faults each
    EXPECT_GT(cells, 300);
}

} // namespace
