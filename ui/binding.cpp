#include "ui/binding.h"

#include "record/code_page.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <algorithm>

namespace {

// Qt's largest limit, i.e. none.
constexpr int NoLimit = 32767;

QList<QRadioButton *> groupItems(QGroupBox *group) {
    return group->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
}

class ShowingGuard {
public:
    explicit ShowingGuard(bool &flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~ShowingGuard() { flag_ = previous_; }

private:
    bool &flag_;
    bool previous_;
};

} // namespace

LengthLimitValidator::LengthLimitValidator(QLineEdit *edit, std::function<int()> limit)
    : QValidator(edit), limit_(std::move(limit)), accepted_(edit->text()) {
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { accepted_ = text; });
}

QValidator::State LengthLimitValidator::validate(QString &input, int &pos) const {
    if (passThrough_)
        return Acceptable;
    // The fields' texts go to the unit and into files in code page 1251: a paste or drop that
    // brings a character without a code there is refused, as the key filters refuse it typed.
    const auto lacking = [](const QString &text) {
        return std::count_if(text.begin(), text.end(), [](QChar c) { return !Is1251Char(c); });
    };
    if (lacking(input) > lacking(accepted_))
        return Invalid;
    const int limit = limit_ ? limit_() : 0;
    if (limit <= 0)
        return Acceptable;
    const int allowed = std::max(limit, static_cast<int>(accepted_.size()));
    const int excess = static_cast<int>(input.size()) - allowed;
    if (excess <= 0)
        return Acceptable;
    // Keep what fits of the characters just typed or pasted (they end at the cursor).
    if (excess > pos)
        return Invalid;
    input.remove(pos - excess, excess);
    pos -= excess;
    return Acceptable;
}

Binding::Binding(ConfigRecord &record, QWidget *form, QObject *parent)
    : QObject(parent), record_(record), form_(form) {
    // One walk over the form instead of one per field: the first control of a name, as findChild
    // would find it.
    QHash<QString, QWidget *> byName;
    for (QWidget *control : form->findChildren<QWidget *>()) {
        if (!byName.contains(control->objectName()))
            byName.insert(control->objectName(), control);
    }
    for (const FieldInfo &info : allFields()) {
        if (QWidget *control = byName.value(info.name))
            bind(info, control);
    }
    wiFiLabel_ = form->findChild<QLabel *>(QStringLiteral("WiFiLabel"));
    label17_ = form->findChild<QLabel *>(QStringLiteral("Label17"));
    labelNDIST_ = form->findChild<QLabel *>(QStringLiteral("LabelNDIST"));

    connect(&record_, &ConfigRecord::fieldChanged, this, &Binding::show);
    connect(&record_, &ConfigRecord::derivedChanged, this, &Binding::showDerived);
    refreshAll();
}

void Binding::bind(const FieldInfo &info, QWidget *control) {
    const Field field = info.field;
    controls_.insert(field, control);

    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        // The form's limit is the typing limit; the record's table has the final word.
        int limit = info.maxLength;
        if (limit == 0 && edit->maxLength() < NoLimit)
            limit = edit->maxLength();
        edit->setMaxLength(NoLimit);
        std::function<int()> limitOf = [limit] { return limit; };
        // The line edit outlives the binding while the window is torn down, and a focus-out then
        // still asks its validator: the limit is gone with the binding, not read from a dead one.
        if (field == Field::WiFiKey)
            limitOf = [binding = QPointer<Binding>(this)] {
                return binding ? binding->record_.wiFiKeyMaxLength() : 0;
            };
        auto *validator = new LengthLimitValidator(edit, limitOf);
        edit->setValidator(validator);
        limits_.insert(field, validator);
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString &text) {
            if (!showing_)
                record_.setText(field, text);
        });
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        if (info.kind == FieldKind::Choice)
            bindChoiceCombo(field, combo);
        else
            bindTextCombo(field, combo);
    } else if (auto *radio = qobject_cast<QRadioButton *>(control)) {
        // A radio button speaks only when it becomes selected; the record switches its siblings off.
        connect(radio, &QRadioButton::toggled, this, [this, field](bool checked) {
            if (!showing_ && checked)
                record_.setFlag(field, true);
        });
    } else if (auto *box = qobject_cast<QCheckBox *>(control)) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool checked) {
            if (!showing_)
                record_.setFlag(field, checked);
        });
    } else if (auto *timeEdit = qobject_cast<QTimeEdit *>(control)) {
        connect(timeEdit, &QTimeEdit::timeChanged, this, [this, field](QTime time) {
            if (!showing_)
                record_.setTime(field, time);
        });
    } else if (auto *group = qobject_cast<QGroupBox *>(control); group && info.kind == FieldKind::Choice) {
        const QList<QRadioButton *> items = groupItems(group);
        for (int i = 0; i < items.size(); ++i) {
            connect(items[i], &QRadioButton::toggled, this, [this, field, i](bool checked) {
                if (!showing_ && checked)
                    record_.setChoice(field, i);
            });
        }
    }
}

void Binding::bindChoiceCombo(Field field, QComboBox *combo) {
    // A typed text never becomes an item of its own.
    combo->setInsertPolicy(QComboBox::NoInsert);
    connect(combo, &QComboBox::activated, this, [this, field](int index) {
        if (!showing_)
            record_.setChoice(field, index);
    });
    if (QLineEdit *edit = combo->lineEdit()) {
        connect(edit, &QLineEdit::editingFinished, this, [this, field, combo] {
            if (!showing_)
                resolveTypedChoice(field, combo);
        });
    }
}

void Binding::bindTextCombo(Field field, QComboBox *combo) {
    combo->setInsertPolicy(QComboBox::NoInsert);
    connect(combo, &QComboBox::activated, this, [this, field, combo](int index) {
        if (!showing_)
            record_.setText(field, combo->itemText(index));
    });
    if (QLineEdit *edit = combo->lineEdit()) {
        // The hemisphere boxes take one letter, as their items are.
        if (const int limit = fieldInfo(field).maxLength; limit > 0)
            edit->setMaxLength(limit);
        connect(edit, &QLineEdit::editingFinished, this, [this, field, combo] {
            if (!showing_)
                resolveTypedChoice(field, combo);
        });
    }
}

// A text typed into a drop-down selects the item it names, in either case; a text that names none
// gives way to what was selected before, so the field never holds something outside its items.
void Binding::resolveTypedChoice(Field field, QComboBox *combo) {
    const QString typed = combo->currentText();
    int match = -1;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(typed, Qt::CaseInsensitive) == 0) {
            match = i;
            break;
        }
    }
    if (match >= 0) {
        if (fieldInfo(field).kind == FieldKind::Choice)
            record_.setChoice(field, match);
        else
            record_.setText(field, combo->itemText(match));
    }
    show(field); // the item's own spelling, or the previous item back
}

void Binding::show(Field field) {
    QWidget *control = controls_.value(field);
    if (!control)
        return;
    ShowingGuard guard(showing_);
    const FieldInfo &info = fieldInfo(field);
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        const QString text = record_.text(field);
        if (edit->text() != text) {
            LengthLimitValidator *limit = limits_.value(field);
            if (limit)
                limit->setPassThrough(true);
            edit->setText(text);
            if (limit)
                limit->setPassThrough(false);
        }
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        if (info.kind == FieldKind::Choice) {
            const int index = record_.choice(field);
            combo->setCurrentIndex(index);
            if (combo->isEditable())
                combo->setEditText(combo->itemText(index));
        } else {
            const QString text = record_.text(field);
            const int index = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
            if (index >= 0)
                combo->setCurrentIndex(index);
            if (combo->isEditable())
                combo->setEditText(text);
        }
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        const bool on = record_.flag(field);
        if (button->isChecked() != on) {
            if (!on && (button->autoExclusive() || button->group())) {
                // A selected radio button cannot be switched off by itself; the record selects the
                // sibling, whose own change arrives separately.
                QButtonGroup *group = button->group();
                const bool exclusive = group && group->exclusive();
                if (group)
                    group->setExclusive(false);
                const bool autoExclusive = button->autoExclusive();
                button->setAutoExclusive(false);
                button->setChecked(false);
                button->setAutoExclusive(autoExclusive);
                if (group)
                    group->setExclusive(exclusive);
            } else {
                button->setChecked(on);
            }
        }
    } else if (auto *timeEdit = qobject_cast<QTimeEdit *>(control)) {
        timeEdit->setTime(record_.time(field));
    } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
        const QList<QRadioButton *> items = groupItems(group);
        const int index = record_.choice(field);
        if (index >= 0 && index < items.size())
            items[index]->setChecked(true);
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        // What a unit reported (its version, say) is shown as it is, never taken for HTML.
        label->setTextFormat(Qt::PlainText);
        label->setText(record_.text(field));
    }
}

void Binding::showDerived() {
    for (auto it = controls_.cbegin(); it != controls_.cend(); ++it)
        it.value()->setEnabled(record_.enabled(it.key()));
    // The label breaks its line where the caption says so.
    if (wiFiLabel_)
        wiFiLabel_->setText(record_.WiFiLabel().replace(QLatin1String("\r\n"), QLatin1String("\n")));
    if (label17_)
        label17_->setText(record_.Label17());
    if (labelNDIST_)
        labelNDIST_->setText(record_.LabelNDIST());
}

void Binding::refreshAll() {
    for (auto it = controls_.cbegin(); it != controls_.cend(); ++it)
        show(it.key());
    showDerived();
}
