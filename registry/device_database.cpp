#include "registry/device_database.h"

#include "io/path_names.h"
#include "record/code_page.h"
#include "record/command_info.h"
#include "record/config_record.h"
#include "record/conversion_error.h"
#include "record/prompts.h"
#include "registry/store_uri.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kFilter = QStringLiteral("Quorvatex db (*.qvx)");

QByteArray to1251(const QString &text) {
    return Encode1251(text);
}

// The status line's text when path is a companion, or nothing.
std::optional<QString> companionRefusal(const QString &path) {
    if (IsServerDatabase(path))
        return std::nullopt;
    const std::optional<QString> database = DatabaseOfCompanion(path);
    if (!database)
        return std::nullopt;
    return CompanionRefusedText(FileNameOf(path), FileNameOf(*database));
}

} // namespace

std::optional<QString> DatabaseOfCompanion(const QString &path) {
    static const QString suffix = QStringLiteral("-srv.qvx");
    const QString name = FileNameOf(path);
    // "-srv.qvx" alone is the companion of a database whose name has no stem.
    if (!name.endsWith(suffix, Qt::CaseInsensitive))
        return std::nullopt;
    return path.left(path.size() - suffix.size()) + QStringLiteral(".qvx");
}

QString CompanionRefusedText(const QString &companion, const QString &database) {
    return QCoreApplication::translate("DeviceDatabase",
                                       "%1 - файл -srv базы устройств %2, а не база устройств: откройте %2")
        .arg(companion, database);
}

DeviceDatabase::DeviceDatabase(ConfigRecord &record, CommandInfo &status, Prompts &prompts, QObject *parent)
    : QObject(parent), record_(record), status_(status), prompts_(prompts) {}

void DeviceDatabase::setRememberedDatabase(const QString &lastBegeDB) {
    const bool server = IsServerDatabase(lastBegeDB);
    remembered_ = server ? lastBegeDB : WithDatabaseExtension(lastBegeDB);
    if (!remembered_.isEmpty())
        showCaption(server ? ServerShownName(remembered_) : FileNameOf(remembered_));
}

QString DeviceDatabase::rememberedDatabase() const {
    // A server's password is never kept: libpq finds it in ~/.pgpass, a service file or PGPASSWORD.
    return UriWithoutPassword(databasePath_.isEmpty() ? remembered_ : databasePath_);
}

void DeviceDatabase::showCaption(const QString &caption) {
    if (caption != caption_) {
        caption_ = caption;
        emit captionChanged(caption_);
    }
}

void DeviceDatabase::use(const QString &path) {
    databasePath_ = path;
    showCaption(IsServerDatabase(path) ? ServerShownName(path) : FileNameOf(path));
}

QString DeviceDatabase::ChooseDatabaseToOpen() {
    Prompts::FileDialog dialog;
    dialog.title = QCoreApplication::translate("DeviceDatabase", "Открыть");
    dialog.filter = kFilter;
    dialog.defaultExtension = QStringLiteral("qvx");
    dialog.fileName = openDialogName_;
    dialog.confirmOverwrite = false;
    // A cancelled dialog still holds the name it was last closed with, and that name is taken.
    if (const auto chosen = prompts_.openFile(dialog); chosen && !chosen->isEmpty())
        openDialogName_ = *chosen;
    return openDialogName_.isEmpty() ? databasePath_ : WithDatabaseExtension(openDialogName_);
}

void DeviceDatabase::ChooseDatabaseToSave() {
    Prompts::FileDialog dialog;
    dialog.title = QCoreApplication::translate("DeviceDatabase", "Сохранить как");
    dialog.filter = kFilter;
    dialog.fileName = saveDialogName_;
    dialog.confirmOverwrite = false;
    if (const auto chosen = prompts_.saveFile(dialog); chosen && !chosen->isEmpty())
        saveDialogName_ = *chosen;
    if (saveDialogName_.isEmpty())
        return;
    const QString path = WithDatabaseExtension(saveDialogName_);
    if (const auto refusal = companionRefusal(path)) {
        status_.show(*refusal, CommandInfo::Colour::Red);
        return;
    }
    // An existing file becomes the database in use only when it can be read: its units are then
    // kept by the next save; one that cannot be read is never written over (as for opening).
    if (path != databasePath_ && QFileInfo::exists(path)) {
        DeviceRegister existing;
        if (existing.ReadDatabase(path, status_) != DatabaseRead)
            return;
    }
    use(path);
}

// A file that cannot be read is never taken as the database in use: the next save would write
// the previous database's units over it. Only a file that does not exist yet starts a new one.
void DeviceDatabase::open(const QString &path) {
    if (IsServerDatabase(path)) {
        openServer(path);
        return;
    }
    // A name that ends in a folder separator names no file; a folder itself is refused by the read
    // below, and a file in a folder that is not there could never be saved.
    const QFileInfo info(path);
    if (const auto refusal = companionRefusal(path)) {
        status_.show(*refusal, CommandInfo::Colour::Red);
        return;
    }
    if (!path.isEmpty() && FileNameOf(path).isEmpty()) {
        status_.show(QCoreApplication::translate("DeviceDatabase", "%1 - это папка, а не файл базы устройств")
                         .arg(path),
                     CommandInfo::Colour::Red);
        return;
    }
    if (!path.isEmpty() && !info.exists() && !info.isSymLink()) {
        if (!info.absoluteDir().exists()) {
            status_.show(QCoreApplication::translate("DeviceDatabase",
                                                     "Папка %1 не найдена: база устройств не создана")
                             .arg(QDir::toNativeSeparators(info.absolutePath())),
                         CommandInfo::Colour::Red);
            return;
        }
        // Nothing to read yet: the file is made by the first save.
        use(path);
        register_.ClearRegister();
        status_.setStandingNote(QString());
        status_.show(QCoreApplication::translate("DeviceDatabase", "Создан новый файл"));
        return;
    }
    int result = register_.ReadDatabase(path, status_);
    // Another writer may have made the file between the failed open and the look for it (stations
    // starting together on a new database): then it is read after all.
    if (result == DatabaseCannotOpen && QFileInfo::exists(path))
        result = register_.ReadDatabase(path, status_);
    if (result == DatabaseRead) {
        use(path);
        status_.setStandingNote(QString());
        status_.show(QCoreApplication::translate("DeviceDatabase", "Файл %1 открыт").arg(caption_));
    } else if (result == DatabaseCannotOpen && !QFileInfo::exists(path)) {
        use(path);
        register_.ClearRegister();
        status_.setStandingNote(QString());
        status_.show(QCoreApplication::translate("DeviceDatabase", "Создан новый файл"));
    }
}

void DeviceDatabase::OpenClick() {
    open(ChooseDatabaseToOpen());
}

void DeviceDatabase::OpenLastClick() {
    if (remembered_.isEmpty()) {
        open(ChooseDatabaseToOpen());
        return;
    }
    open(remembered_);
    // The reason would be painted over by the first read of a unit within seconds; the engineer
    // must see that units written now go to no database, until one is opened or saved.
    if (databasePath_.isEmpty())
        status_.setStandingNote(QCoreApplication::translate("DeviceDatabase", "Файл %1 не открыт: %2")
                                    .arg(caption_, status_.text()));
}

void DeviceDatabase::SaveAsClick() {
    ChooseDatabaseToSave();
}

std::optional<QString> DeviceDatabase::SaveClick() {
    // The caption also names a remembered database that could not be read; the path tells
    // whether there is a database to write to.
    if (databasePath_.isEmpty())
        ChooseDatabaseToSave();
    const StoreOutcome outcome = store().saveWithHistory(register_, waitingRows_, caption_, status_);
    if (outcome.ok())
        status_.setStandingNote(QString());
    return outcome.failure();
}

void DeviceDatabase::RecordConfiguredUnit() {
    DeviceEntry entry;
    entry.Number = StrToInt(record_.text(Field::SerNum), Field::SerNum);
    entry.PASSWORD = to1251(record_.text(Field::edPassword));
    entry.PERIODWR = StrToInt(record_.text(Field::Edit1), Field::Edit1);
    entry.PERIODSEND = StrToInt(record_.text(Field::Edit2), Field::Edit2);
    entry.IP = to1251(record_.text(Field::ip));
    entry.PORT = to1251(record_.text(Field::port));
    // Other tools fill the mobile-network fields; writing the unit again must not wipe them.
    if (const int found = register_.FindEntry(entry.Number); found >= 0) {
        const DeviceEntry &old = register_.at(found);
        entry.PIN = old.PIN;
        entry.TELNUM = old.TELNUM;
        entry.USSD = old.USSD;
        entry.APNAPN = old.APNAPN;
        entry.APNUSR = old.APNUSR;
        entry.APNPWD = old.APNPWD;
    }
    register_.PutEntry(entry);
}

std::function<std::optional<QString>()> DeviceDatabase::recordUnitCallback(const QString &operation) {
    return [this, operation]() -> std::optional<QString> {
        RecordConfiguredUnit();
        // The history keeps its rows as written, whatever the language on the screen.
        waitingRows_.push_back(MakeHistoryRow(
            record_, operation, true, QStringLiteral("Настройки записаны в устройство"), true, unitSerial_));
        return SaveClick();
    };
}
