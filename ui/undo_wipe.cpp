#include "ui/undo_wipe.h"

#include "record/command_info.h"
#include "settings/profile.h"
#include "settings/program_settings.h"
#include "ui/hot_keys.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int ButtonFontPixels = 11;
constexpr int ButtonHeight = 16;
constexpr int Gap = 8; // between the button and the maker's link

// The system's hot-light colour, as the maker's link rests in it.
const QColor HotLight(0x00, 0x66, 0xCC);

// Ctrl+Z by the key's place on the keyboard, so it works whatever layout is active (with a Russian
// layout the key marked Z gives "Я"). Ctrl+Shift+Z is another key's business (redo).
bool isUndoPress(const KeyPress &press) {
    const Qt::KeyboardModifiers held =
        press.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (held != Qt::ControlModifier)
        return false;
    if (press.key == Qt::Key_Z || press.key == 0x042F /* Я */)
        return true;
    const bool xkb =
        press.platform == QLatin1String("xcb") || press.platform.startsWith(QLatin1String("wayland"));
    if (xkb && press.nativeScanCode == 52) // evdev KEY_Z + 8
        return true;
    return press.platform == QLatin1String("windows") &&
           (press.nativeScanCode == 0x2C || press.nativeVirtualKey == quint32(Qt::Key_Z));
}

// The text field with the focus (an editable drop-down's own), or none.
QLineEdit *focusedEdit(QWidget *focused) {
    if (auto *edit = qobject_cast<QLineEdit *>(focused))
        return edit;
    if (auto *combo = qobject_cast<QComboBox *>(focused))
        return combo->lineEdit();
    return nullptr;
}

QString restoredText(Wipe wipe) {
    switch (wipe) {
    case Wipe::Reset:
        return QCoreApplication::translate("UndoWipe", "Возвращены значения, какие были до очистки настроек");
    case Wipe::AnalogDefaults:
        return QCoreApplication::translate("UndoWipe",
                                           "Возвращены настройки аналоговых входов, какие были до установки "
                                           "по умолчанию");
    case Wipe::DigitDefaults:
        return QCoreApplication::translate("UndoWipe",
                                           "Возвращены настройки цифровых входов, какие были до установки "
                                           "по умолчанию");
    case Wipe::ProfileLoad:
        return QCoreApplication::translate("UndoWipe", "Возвращены значения, какие были до загрузки профиля");
    case Wipe::Read:
        return QCoreApplication::translate("UndoWipe", "Возвращены значения, какие были до чтения устройства "
                                                       "(в устройство ничего не записано)");
    }
    return QString();
}

} // namespace

struct UndoWipe::Kept {
    Wipe wipe;
    ConfigRecord before;
    std::function<void()> restoreAlso;
};

UndoWipe::UndoWipe(ConfigRecord &record, CommandInfo &status, QWidget *window, QLabel *statusLine,
                   QLabel *link)
    : record_(record), status_(status), window_(window) {
    button_ = new QPushButton(tr("Вернуть"), window);
    button_->setObjectName(QStringLiteral("UndoWipe"));
    button_->setFlat(true);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setToolTip(
        tr("Вернуть значения полей, какие были до последней очистки, загрузки профиля или чтения (Ctrl+Z)"));
    QFont font = button_->font();
    font.setPixelSize(ButtonFontPixels);
    font.setUnderline(true);
    button_->setFont(font);
    button_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px; color: %1; }"
                                          "QPushButton:disabled { color: gray; }")
                               .arg(HotLight.name()));
    const int width = button_->fontMetrics().horizontalAdvance(button_->text()) + 6;
    // In the strip under the status text, where an operation shows its progress, next to the
    // maker's link: the text keeps its whole width, and nothing is shown there while an operation
    // runs.
    const QRect line = statusLine ? statusLine->geometry() : QRect(8, 512, 345, 49);
    int right = line.right();
    if (link)
        right = link->geometry().right() - link->fontMetrics().horizontalAdvance(link->text()) - Gap;
    button_->setGeometry(right - width + 1, line.bottom() - 2, width, ButtonHeight);
    button_->hide();
    connect(button_, &QPushButton::clicked, this, [this] { undo(); });
    qApp->installEventFilter(this);
}

UndoWipe::~UndoWipe() {
    qApp->removeEventFilter(this);
}

UndoWipe::Watch::Watch(UndoWipe &undo, Wipe wipe, std::function<void()> restoreAlso)
    : undo_(undo), wipe_(wipe), restoreAlso_(std::move(restoreAlso)) {
    before_.copyValuesFrom(undo_.record_);
}

UndoWipe::Watch::~Watch() {
    undo_.keep(wipe_, before_, std::move(restoreAlso_));
}

bool UndoWipe::restores(Field field) {
    return field != Field::StationBox;
}

bool UndoWipe::sameRestoredValues(const ConfigRecord &a, const ConfigRecord &b) {
    for (Field field : SettingsLoadOrder()) {
        if (!restores(field))
            continue;
        if (a.text(field) != b.text(field) || a.choice(field) != b.choice(field) ||
            a.flag(field) != b.flag(field) || a.time(field) != b.time(field))
            return false;
    }
    return true;
}

void UndoWipe::keep(Wipe wipe, const ConfigRecord &before, std::function<void()> restoreAlso) {
    if (sameRestoredValues(before, record_))
        return;
    auto kept = std::make_unique<Kept>();
    kept->wipe = wipe;
    kept->before.copyValuesFrom(before);
    kept->restoreAlso = std::move(restoreAlso);
    kept_ = std::move(kept);
    refresh();
}

std::optional<Wipe> UndoWipe::kept() const {
    return kept_ ? std::optional<Wipe>(kept_->wipe) : std::nullopt;
}

bool UndoWipe::undo() {
    if (!kept_ || (busy_ && busy_()))
        return false;
    const std::unique_ptr<Kept> kept = std::move(kept_);
    refresh();
    // As a load sets them: where two rules touch one field, the record ends where the values were.
    Profile values;
    for (Field field : SettingsLoadOrder())
        if (restores(field))
            values.set(ProfileValueOf(kept->before, field));
    values.applyTo(record_);
    if (kept->restoreAlso)
        kept->restoreAlso();
    if (restored_)
        restored_();
    status_.show(restoredText(kept->wipe), CommandInfo::Colour::Black);
    return true;
}

void UndoWipe::refresh() {
    button_->setVisible(kept_ && !(busy_ && busy_()));
}

bool UndoWipe::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || !window_ || !watched->isWidgetType() || !kept_)
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != window_ || QApplication::activeModalWidget())
        return false;
    if (!isUndoPress(KeyPress::from(*static_cast<QKeyEvent *>(event))))
        return false;
    // The field's own typing is taken back first, where the field gets the key at all.
    const auto *press = static_cast<QKeyEvent *>(event);
    QWidget *focused = QApplication::focusWidget();
    if (QLineEdit *edit = focusedEdit(focused); edit && !edit->isReadOnly() && edit->isUndoAvailable()) {
        const bool reaches = !reaches_ || (reaches_(focused, *press) && reaches_(edit, *press));
        if (reaches)
            return false;
    }
    return undo();
}
