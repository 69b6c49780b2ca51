// Every text the program shows, written out letter by letter beside the code that makes it. The
// other tests compare against these same literals, so a changed letter in any message (a typo, a
// lost space, a quote of another kind) fails here, in one place, with both texts side by side.
#include "config/read_settings.h"
#include "config/service_commands.h"
#include "config/validation.h"
#include "config/verified_write.h"
#include "config/write_settings.h"
#include "io/system_reason.h"
#include "io/whole_file.h"
#include "protocol/frame_exchange.h"
#include "protocol/parameter_block.h"
#include "record/conversion_error.h"
#include "record/field_captions.h"
#include "record/operation_steps.h"
#include "registry/server_store.h"
#include "settings/profile.h"
#include "station/batch.h"
#include "ui/application_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cerrno>
#include <gtest/gtest.h>
#include <initializer_list>

namespace {

// One line of an expected-text table. It is filled by position, so the order of the members has to
// match both ROW and the rows written out by hand. The two plain pointers are given string
// literals, which live as long as the program, so a Row owns nothing but its QString.
struct Row {
    const char *maker; // the call that makes the text, as the failure names it
    // Made while the table is being built, so every maker in a table has run before the first row
    // is compared.
    QString made;
    const char *expected; // UTF-8, exactly as the program shows it
};

// Compares both sides as UTF-8 bytes, so a doubled blank or another kind of quote counts as a
// difference. EXPECT rather than ASSERT lets the loop go on after a mismatch, and one run reports
// every wrong row. A failure is reported at the line inside this helper, whichever table it came
// from, so the maker's name is what leads back to the row.
void expectRows(std::initializer_list<Row> rows) {
    for (const Row &row : rows)
        EXPECT_EQ(row.made.toStdString(), row.expected) << row.maker;
}

// Turns the call itself into the row's label. The # operator takes its argument before macros are
// expanded, so ROW(SystemReason(ENOSPC), ...) is labelled with the name ENOSPC and not with its
// number. Commas inside the call's parentheses do not split the argument, and neighbouring
// literals joined by the compiler count as one text. A Row written out by hand gives a short label
// where the call holds long literals.
#define ROW(call, text)                                                                                      \
    Row {                                                                                                    \
#call, call, text                                                                                    \
    }

// The makers are called directly, with no unit and no translator installed by the test, so what is
// compared is the Russian source text. The English fixture loads a catalogue over the same makers.
TEST(MessageTexts, ReadOfAUnit) {
    expectRows({
        ROW(ReadTexts::openFailed(), "Ошибка при открытии порта USB"),
        ROW(ReadTexts::versionFailed(), "Ошибка чтения версии устройства"),
        ROW(ReadTexts::unknownVersion(), "Неизвестная версия"),
        ROW(ReadTexts::notRead(), "Параметры не были считаны"),
        ROW(ReadTexts::success(), "Данные успешно считаны из устройства"),
        ROW(ReadTexts::notConfigured(),
            "Устройство не настроено. Заполните пустые поля и нажмите кнопку \"Установить\""),
    });
}

// partialRead takes the missed steps one to a line and joins them with "; " before adding the
// question: "A\nB" becomes "A; B" inside the sentence. The expected text is cut into several
// literals that join with nothing between them, so each piece has to carry its own trailing blank.
TEST(MessageTexts, WriteOfAUnit) {
    expectRows({
        ROW(WriteTexts::openFailed(), "Ошибка при открытии USB"),
        ROW(WriteTexts::debugLogFailed(), "Ошибка при очистке debug лога"),
        ROW(WriteTexts::sendFailed(), "Ошибка отправки данных устройству"),
        ROW(WriteTexts::success(), "Данные успешно записаны в устройство"),
        ROW(WriteTexts::firmwareUnknown(),
            "Версия прошивки устройства не известна: сначала считайте настройки, ничего не записано"),
        Row{"WriteTexts::partialRead(two lines)",
            WriteTexts::partialRead("Ошибка чтения входа 1\nОшибка чтения входа 2"),
            "Настройки устройства считаны не полностью: Ошибка чтения входа 1; Ошибка чтения входа 2. "
            "Записать "
            "всё равно?"},
    });
}

// The three and four caption rows stand on both sides of the limit. Three captions are all shown
// and nothing follows them; with four, the first three are shown and "; …" takes the place of the
// fourth, so the control point's caption does not appear. Captions pass through unchanged,
// including the two blanks in "Настройки  WiFi". notVerified puts the reason it is given after a
// fixed beginning.
TEST(MessageTexts, CheckAfterTheWrite) {
    expectRows({
        Row{"VerifyTexts::differs(one)", VerifyTexts::differs({"Настройки  WiFi: Имя сети (SSID)"}),
            "Устройство хранит не то, что записано: Настройки  WiFi: Имя сети (SSID)"},
        // Captions hold commas of their own; three names are shown, set apart by semicolons.
        Row{"VerifyTexts::differs(three)",
            VerifyTexts::differs({"Настройки сервера: Порт сервера",
                                  "Цифровые входы: Период записи показаний счётчиков 1,2 (с)",
                                  "Настройки устройства: Способ записи"}),
            "Устройство хранит не то, что записано: Настройки сервера: Порт сервера; Цифровые входы: Период "
            "записи показаний счётчиков 1,2 (с); Настройки устройства: Способ записи"},
        Row{"VerifyTexts::differs(four)",
            VerifyTexts::differs({"Настройки сервера: Порт сервера", "Настройки сервера: IP сервера",
                                  "Настройки устройства: Способ записи",
                                  "Контрольные точки: Контрольная точка 1: радиус"}),
            "Устройство хранит не то, что записано: Настройки сервера: Порт сервера; Настройки сервера: IP "
            "сервера; Настройки устройства: Способ записи; …"},
        ROW(VerifyTexts::notVerified("Ошибка чтения версии устройства"),
            "Данные записаны, но не проверены: Ошибка чтения версии устройства"),
        ROW(VerifyTexts::checking(), "Проверка записанного..."),
        ROW(VerifyTexts::checkStopped(), "Данные записаны, проверка остановлена"),
        ROW(VerifyTexts::recordedAsHeld(), "Занесено в базу устройств то, что хранит устройство"),
    });
}

// The lengths come in pairs because a byte is one ASCII character or two HEX digits: 5 and 10, 13
// and 26. In WEP these are 40 and 104 secret bits, which a 24-bit initialization vector brings to
// the 64 and 128 of the names. The pair "24" is refused because 0x24 is the code of "$", the same
// character commandEnd refuses in a text. commandEnd and controlCharacter put the caption they are
// given before the colon, while networkNameCharacter has its caption built in.
TEST(MessageTexts, ValidationBeforeTheWrite) {
    expectRows({
        ROW(ValidationTexts::password(), "Пароль должем иметь 8 символов"),
        ROW(ValidationTexts::key64Length(), "Ключ сети должем иметь 5 ASCII или 10 HEX символов"),
        ROW(ValidationTexts::key128Length(), "Ключ сети должем иметь 13 ASCII или 26 HEX символов"),
        ROW(ValidationTexts::keyCharacter(), "Не корректный ключ сети"),
        // Two blanks before the quoted pair.
        ROW(ValidationTexts::keyZeroPair(), "Не корректный ключ сети (недопустимый символ  \"00\")"),
        ROW(ValidationTexts::keyCommandEndPair(),
            "Не корректный ключ сети (недопустимый символ  \"24\" - знак \"$\")"),
        ROW(ValidationTexts::serverAddress(), "Неверный IP адрес сервера"),
        ROW(ValidationTexts::deviceAddress(), "Неверный IP адрес прибора"),
        ROW(ValidationTexts::deviceNetmask(), "Неверная IP маска прибора"),
        ROW(ValidationTexts::gateway(), "Неверный адрес шлюза прибора"),
        ROW(ValidationTexts::serverPort(), "Неверный порт сервера"),
        ROW(ValidationTexts::networkNameCharacter(), "Имя сети (SSID): недопустимый символ"),
        ROW(ValidationTexts::commandEnd("Пароль сервера"), "Пароль сервера: недопустимый символ \"$\""),
        ROW(ValidationTexts::controlCharacter("Имя сети (SSID)"),
            "Имя сети (SSID): недопустимый управляющий символ"),
    });
}

// The control point's number is shown just as it is passed, 3 giving "точки 3", so a caller passes
// the number the engineer reads and not an index from zero. The four address texts are word for
// word those of ValidationTexts but come from makers of their own, so a change of wording has to
// be made in both places.
TEST(MessageTexts, ParameterBlock) {
    expectRows({
        ROW(ParameterTexts::badDeviceIp(), "Неверный IP адрес прибора"),
        ROW(ParameterTexts::badNetmask(), "Неверная IP маска прибора"),
        ROW(ParameterTexts::badGateway(), "Неверный адрес шлюза прибора"),
        ROW(ParameterTexts::badServerIp(), "Неверный IP адрес сервера"),
        ROW(ParameterTexts::badLatitude(1), "Неверная широта контрольной точки 1"),
        ROW(ParameterTexts::badLongitude(3), "Неверная долгота контрольной точки 3"),
    });
}

// Code 0 means no error and gives an empty text, and codes 1 to 5 each have their own. From 6 on,
// the text is the same as badReply's. The rows take the first code past the list and the largest
// 32-bit one, so a lookup that used the code as an unchecked index, or read 0xFFFFFFFF as -1,
// would show up here.
TEST(MessageTexts, FramedExchange) {
    expectRows({
        ROW(FrameTexts::readFailed(), "Ошибка при считывании параметров."),
        ROW(FrameTexts::badReply(), "Неверный ответ прибора."),
        ROW(FrameTexts::errorText(0), ""),
        ROW(FrameTexts::errorText(1), "Ошибка длинны"),
        ROW(FrameTexts::errorText(2), "Ошибка в заголовке"),
        ROW(FrameTexts::errorText(3), "Внутренняя ошибка"),
        ROW(FrameTexts::errorText(4), "Ошибка CRC"),
        ROW(FrameTexts::errorText(5), "Ошибка при сохранении параметров"),
        ROW(FrameTexts::errorText(6), "Неверный ответ прибора."),
        ROW(FrameTexts::errorText(0xFFFFFFFFu), "Неверный ответ прибора."),
    });
}

// writeFailed sets the path and a ready reason into one sentence. The reason here is the same text
// that SystemReason gives for ENOSPC, written as a literal so that this row does not depend on
// that table.
TEST(MessageTexts, ServiceCommands) {
    expectRows({
        ROW(ServiceTexts::caption(), "Lumivane"),
        ROW(ServiceTexts::connectUnit(), "Подключите устройство \"Кворватекс WiFi\""),
        ROW(ServiceTexts::confirmClear(), "Вы действительно хотите стереть отладочный журнал?"),
        ROW(ServiceTexts::cleared(), "Отладочный журнал стерт"),
        ROW(ServiceTexts::clearFailed(), "Ошибка при стирании отладочного журнала"),
        ROW(ServiceTexts::readFailed(), "Ошибка при чтении отладочного журнала"),
        ROW(ServiceTexts::logEmpty(), "Отладочный журнал не содержит записей"),
        ROW(ServiceTexts::createFailed(), "Не удалось создать файл"),
        ROW(ServiceTexts::writeFailed("/tmp/debug.log", "нет места на диске"),
            "Не удалось записать файл /tmp/debug.log: нет места на диске"),
        ROW(ServiceTexts::readDone(), "Отладочный журнал успешно считан."),
    });
}

// summary is given the written and the failed units and adds up the total itself: 7 and 2 show 9.
// Unit numbers are padded with zeros to five digits, so 42 becomes 00042 and 12345 stays as it is.
// The 3 in dropUnsavedBatch is a count of units, not a unit's number, and is not padded.
TEST(MessageTexts, ProvisioningStation) {
    expectRows({
        ROW(StationTexts::caption(), "Lumivane"),
        ROW(StationTexts::written(), "Записано и проверено"),
        ROW(StationTexts::summary(7, 2), "Записано: 7, ошибок: 2, всего: 9"),
        ROW(StationTexts::summary(0, 0), "Записано: 0, ошибок: 0, всего: 0"),
        ROW(StationTexts::unplugged(), "устройство отключено во время записи"),
        ROW(StationTexts::needsDatabase(),
            "Сначала выберите базу устройств: каждое записанное устройство заносится в неё"),
        // Unit numbers are shown with five digits, as the unit's own number panel shows them.
        ROW(StationTexts::writeAgain(42), "Устройство 00042 уже записано в этой партии. Записать его снова?"),
        ROW(StationTexts::writeAgain(12345),
            "Устройство 12345 уже записано в этой партии. Записать его снова?"),
        ROW(StationTexts::modeOn(), "Подключите следующее устройство"),
        ROW(StationTexts::skipped(7), "Устройство 00007 пропущено"),
        ROW(StationTexts::recordedAnyway(), "Занесено в базу устройств: устройство получило новый пароль"),
        ROW(StationTexts::stillOnAtStart(),
            "Режим записи каждого подключённого устройства был включён. Продолжить?"),
        ROW(StationTexts::dropUnsavedBatch(3),
            "Отчёт о прежней партии (устройств: 3) не сохранён. Начать новую партию без него?"),
        ROW(StationTexts::notListed(), "нет в списке партии"),
        ROW(StationTexts::notConnected(), "не подключено"),
        ROW(StationTexts::notWritten(), "не записано"),
    });
}

// refused puts the server's reason in the middle, between the fixed beginning and the promise that
// the record is kept and will be sent. File modes are passed as texts, which keeps the leading
// zero of "0644". The doubled backslash in the account name is C++ escaping; one is shown.
TEST(MessageTexts, ServerRegisterAndFiles) {
    expectRows({
        ROW(RegistryTexts::unreachable(),
            "не внесено в базу: сервер недоступен, запись сохранена и будет отправлена"),
        ROW(RegistryTexts::refused("нарушено ограничение уникальности"),
            "не внесено в базу: нарушено ограничение уникальности; запись сохранена и будет отправлена"),
        ROW(RegistryTexts::cannotConnect("depot.example/fleet", "в соединении отказано"),
            "База устройств depot.example/fleet недоступна: в соединении отказано"),
        ROW(ProfileTexts::empty(), "Файл профиля пуст"),
        ROW(ProfileTexts::notSettings(), "не является файлом настроек"),
        ROW(WholeFileTexts::symbolicLink(),
            "на месте файла символическая ссылка, через ссылку файл не записывается"),
        ROW(WholeFileTexts::notRegular(), "это не обычный файл (устройство, канал или сокет)"),
        ROW(WholeFileTexts::anotherUsersFile("nobody", "0666"),
            "файл другого пользователя (владелец nobody, права 0666), в чужой файл программа не записывает"),
        ROW(WholeFileTexts::readableByOthers("engineer", "0644"),
            "файл могут читать другие пользователи (владелец engineer, права 0644), в такой файл программа "
            "не записывает"),
        ROW(WholeFileTexts::anotherAccountsFile("DEPOT\\bob"),
            "файл другой учетной записи (владелец DEPOT\\bob), в чужой файл программа не записывает"),
        ROW(OperationTexts::cancelled(), "Операция отменена"),
    });
}

// Several errno values share a text: EACCES with EPERM, EBUSY with ETXTBSY, EMFILE with ENFILE.
// The constant's name in the row's label tells such rows apart when one fails. Zero has a text of
// its own and does not take the numbered form used for reasons outside the table.
TEST(MessageTexts, SystemReasons) {
    expectRows({
        ROW(SystemReason(ENOSPC), "нет места на диске"),
        ROW(SystemReason(EFBIG), "файл больше, чем разрешено"),
        ROW(SystemReason(EACCES), "нет прав доступа"),
        ROW(SystemReason(EPERM), "нет прав доступа"),
        ROW(SystemReason(EROFS), "диск только для чтения"),
        ROW(SystemReason(ENOENT), "нет такого файла или папки"),
        ROW(SystemReason(ENOTDIR), "часть пути - не папка"),
        ROW(SystemReason(EISDIR), "это папка"),
        ROW(SystemReason(EIO), "ошибка ввода-вывода"),
        ROW(SystemReason(ENAMETOOLONG), "слишком длинное имя"),
        ROW(SystemReason(ELOOP), "слишком много символических ссылок"),
        ROW(SystemReason(EBUSY), "файл занят"),
        ROW(SystemReason(ETXTBSY), "файл занят"),
        ROW(SystemReason(EMFILE), "открыто слишком много файлов"),
        ROW(SystemReason(ENFILE), "открыто слишком много файлов"),
        ROW(SystemReason(0), "неизвестная ошибка"),
    });
    // A reason without a Russian text is named by its number, then in the system's own words.
    const QString other = SystemReason(EXDEV);
    // Only the two ends are compared, because the words between the brackets are the system's and
    // can differ between platforms and locales.
    EXPECT_TRUE(other.startsWith(QString::fromUtf8("ошибка 18 ("))) << other.toStdString();
    EXPECT_TRUE(other.endsWith(u')')) << other.toStdString();
}

// The conversion's message stays in English in the Russian program too, and empty input still
// shows its pair of quotes. message() leaves the field out even when the error carries one;
// ConversionErrorKeyText is what adds it. Without a field it returns the bare message, for Edit1
// it adds the key, the section and the caption, and for Panel16 the caption alone.
TEST(MessageTexts, ConversionOfAWholeNumber) {
    expectRows({
        ROW(ConversionError::messageFor("abc"), "'abc' is not a valid integer value"),
        ROW(ConversionError::messageFor(""), "'' is not a valid integer value"),
        ROW(ConversionError("12x", Field::Point1Latd).message(), "'12x' is not a valid integer value"),
        ROW(ConversionErrorKeyText(ConversionError("abc")), "'abc' is not a valid integer value"),
        ROW(ConversionErrorKeyText(ConversionError("abc", Field::Edit1)),
            "'abc' is not a valid integer value (ключ PeriodDef раздела DEVICE, «Настройки устройства: "
            "Период "
            "(интервал) записи точек»)"),
        // A field the settings file does not keep is named by its place in the window alone.
        ROW(ConversionErrorKeyText(ConversionError("v1", Field::Panel16)),
            "'v1' is not a valid integer value (поле «Дополнительно: Версия прошивки»)"),
    });
    // what() gives a plain C string, so the characters have to be compared and not the pointers.
    EXPECT_STREQ(ConversionError("abc").what(), "'abc' is not a valid integer value");
}

// The words Qt's Russian catalogue lacks in its file dialogs, answered by the program itself.
TEST(MessageTexts, FileDialogWordsTheCatalogueLacks) {
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // variables are declared before the application and outlive it.
    int argc = 1;
    char name[] = "tests_texts";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // The translations have to be loaded before the first lookup below. A Qt installed without its
    // Russian catalogue is a matter of the machine, so the test is skipped there and does not
    // fail.
    if (!LoadQtTranslations(app))
        GTEST_SKIP() << "Qt's Russian catalogue is not installed";
    // The context has to be spelled exactly as Qt's own class, since a translation is found by
    // context and source together. When no translator has an answer, translate returns the source,
    // so a lost word would show here as "Folder" against "Папка".
    const auto tr = [](const char *source) {
        return QCoreApplication::translate("QAbstractFileIconProvider", source);
    };
    // In "%1 File" the placeholder has to survive the translation, though it moves behind the
    // word: it is filled in only after the lookup.
    expectRows({
        ROW(tr("Folder"), "Папка"),
        ROW(tr("File"), "Файл"),
        ROW(tr("%1 File"), "Файл %1"),
        ROW(tr("Drive"), "Диск"),
        ROW(tr("Shortcut"), "Ярлык"),
    });
}

} // namespace
