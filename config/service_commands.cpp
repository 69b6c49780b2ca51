#include "config/service_commands.h"

#include "io/whole_file.h"
#include "protocol/text_exchange.h"

#include <QCoreApplication>
#include <QFile>
#include <cstring>
#include <vector>

namespace ServiceTexts {
QString caption() {
    return QStringLiteral("Lumivane");
}
QString connectUnit() {
    return QCoreApplication::translate("ServiceTexts", "Подключите устройство \"Кворватекс WiFi\"");
}
QString confirmClear() {
    return QCoreApplication::translate("ServiceTexts", "Вы действительно хотите стереть отладочный журнал?");
}
QString cleared() {
    return QCoreApplication::translate("ServiceTexts", "Отладочный журнал стерт");
}
QString clearFailed() {
    return QCoreApplication::translate("ServiceTexts", "Ошибка при стирании отладочного журнала");
}
QString readFailed() {
    return QCoreApplication::translate("ServiceTexts", "Ошибка при чтении отладочного журнала");
}
QString logEmpty() {
    return QCoreApplication::translate("ServiceTexts", "Отладочный журнал не содержит записей");
}
QString createFailed() {
    return QCoreApplication::translate("ServiceTexts", "Не удалось создать файл");
}
QString writeFailed(const QString &path, const QString &reason) {
    return QCoreApplication::translate("ServiceTexts", "Не удалось записать файл %1: %2").arg(path, reason);
}
QString readDone() {
    return QCoreApplication::translate("ServiceTexts", "Отладочный журнал успешно считан.");
}
} // namespace ServiceTexts

ServiceCommands::ServiceCommands(Session session) : session_(session) {
    dlgSaveLog.filter = QStringLiteral("Binary file (*.bin)");
    dlgSaveLog.defaultExtension = QStringLiteral("bin");
    dlgSaveLog.confirmOverwrite = true;
}

// Sends the command last given to FormatCommand, so that call has to come first. The result is
// built from the received count, not up to a zero byte, so zeros inside the log survive and
// callers can compare its size with what they expected.
QByteArray ServiceCommands::exchange(std::uint32_t expected) {
    std::vector<std::uint8_t> area(ReplyArea, 0);
    const std::uint32_t received =
        ExchangeText(session_.link, area.data(), ReplyArea, ReplyEnd::count(expected));
    return QByteArray(reinterpret_cast<const char *>(area.data()), static_cast<qsizetype>(received));
}

void ServiceCommands::tell(const QString &text, Prompts::Icon icon) {
    session_.prompts.message(ServiceTexts::caption(), text, icon, Prompts::Buttons::Ok);
}

ClearOutcome ServiceCommands::ClearDebugLog() {
    DeviceLink &link = session_.link;
    LinkGuard guard(link);
    if (!link.Open()) {
        tell(ServiceTexts::connectUnit(), Prompts::Icon::Warning);
        return ClearOutcome::NoUnit;
    }
    if (session_.prompts.message(ServiceTexts::caption(), ServiceTexts::confirmClear(),
                                 Prompts::Icon::Warning, Prompts::Buttons::YesNo) != Prompts::Answer::Yes)
        return ClearOutcome::Declined;

    link.FormatCommand("DEBUG_CLEAR_LOG$");
    const QByteArray reply = exchange(9);
    if (reply.size() == 9 && reply.startsWith("CLEARED")) {
        tell(ServiceTexts::cleared(), Prompts::Icon::Information);
        return ClearOutcome::Cleared;
    }
    tell(ServiceTexts::clearFailed(), Prompts::Icon::Error);
    return ClearOutcome::Failed;
}

LogCopyOutcome ServiceCommands::ReadDebugLog(bool full) {
    DeviceLink &link = session_.link;
    LinkGuard guard(link);
    if (!link.Open()) {
        tell(ServiceTexts::connectUnit(), Prompts::Icon::Warning);
        return LogCopyOutcome::NoUnit;
    }

    // The size query, if any, and the chunks; the chunks are known once the size is.
    OperationSteps *steps = session_.steps;
    Progress::plan(steps, full ? 1 : 2);
    std::uint32_t size = MaxLogSize;
    if (!full) {
        link.FormatCommand("DEBUG_LOG_SIZE$");
        const QByteArray reply = exchange(4);
        if (reply.size() != 4) {
            tell(ServiceTexts::readFailed(), Prompts::Icon::Error);
            return LogCopyOutcome::ReadFailed;
        }
        size = 0;
        for (int i = 3; i >= 0; --i)
            size = (size << 8) | static_cast<std::uint8_t>(reply[i]);
        if (size > MaxLogSize) {
            tell(ServiceTexts::readFailed(), Prompts::Icon::Error);
            return LogCopyOutcome::ReadFailed;
        }
    }
    if (size == 0) {
        tell(ServiceTexts::logEmpty(), Prompts::Icon::Information);
        return LogCopyOutcome::LogEmpty;
    }
    const std::uint32_t chunks = size / ChunkSize + 1;
    Progress::plan(steps, static_cast<int>((full ? 0 : 1) + chunks));
    if (!full && !Progress::stepDone(steps)) {
        link.Close();
        session_.status.show(OperationTexts::cancelled(), CommandInfo::Colour::Red);
        return LogCopyOutcome::Cancelled;
    }

    const std::optional<QString> path = session_.prompts.saveFile(dlgSaveLog);
    if (!path)
        return LogCopyOutcome::NoFile;
    dlgSaveLog.fileName = *path;

    // Written as the chunks arrive, not as a whole: a copy that breaks off keeps what came before.
    // Never through a link standing at the name, which would cut and fill the file it points at.
    QFile file;
    if (const std::optional<QString> refusal = OpenRegularForWriting(*path, file)) {
        // The box keeps its one text; the status line names the file and why.
        session_.status.showNote(*refusal);
        tell(ServiceTexts::createFailed(), Prompts::Icon::Error);
        return LogCopyOutcome::CreateFailed;
    }

    // The last request of a size that is a whole multiple of the chunk asks for 0 bytes; the unit
    // answers nothing and that counts as received.
    for (std::uint32_t i = 0; i <= size / ChunkSize; ++i) {
        const std::uint32_t offset = ChunkSize * i;
        const std::uint32_t length = offset + ChunkSize <= size ? ChunkSize : size - offset;
        link.FormatCommand("DEBUG_READ_LOG,%u,%u$", offset, length);
        const QByteArray chunk = exchange(length);
        if (chunk.size() != static_cast<qsizetype>(length)) {
            file.close();
            tell(ServiceTexts::readFailed(), Prompts::Icon::Error);
            return LogCopyOutcome::ReadFailed;
        }
        if (file.write(chunk) != chunk.size()) {
            const QString reason = file.errorString();
            file.close();
            tell(ServiceTexts::writeFailed(*path, reason), Prompts::Icon::Error);
            return LogCopyOutcome::WriteFailed;
        }
        if (!Progress::stepDone(steps) && i < size / ChunkSize) {
            // Stopped by the engineer: a copy he did not want whole is not left behind as if it
            // were one.
            link.Close();
            QFile::remove(*path);
            session_.status.show(OperationTexts::cancelled(), CommandInfo::Colour::Red);
            return LogCopyOutcome::Cancelled;
        }
    }
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.close();
        tell(ServiceTexts::writeFailed(*path, reason), Prompts::Icon::Error);
        return LogCopyOutcome::WriteFailed;
    }
    file.close();
    tell(ServiceTexts::readDone(), Prompts::Icon::Information);
    return LogCopyOutcome::Copied;
}

// The callback has to be set: calling an empty std::function throws.
void Button2Click(CommandInfo &status, const std::function<bool()> &Button1Click) {
    status.show(QStringLiteral("!"));
    Button1Click();
}
