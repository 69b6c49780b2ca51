#pragma once

#include "record/fields.h"

#include <QList>
#include <QObject>
#include <memory>

class ConfigRecord;
class ProfileCompare;
class QPushButton;
class TMainForm;

// Writing only some of the differences the comparison lists. Each row gets a tick box, none ticked
// at first: "Записать" already writes all of them, so this button exists for the few the engineer
// picks, and a click before any pick must not pass for a whole write. The unit is read again right
// before the write and the ticked values go on what it holds then, so a setting left unticked is
// written back exactly as the unit holds it (even one changed on the unit since the comparison);
// the verified write's read-back then proves every setting, the ticked ones among them. The window
// keeps what the engineer has in it, unticked values included.
class CompareApply : public QObject {
    Q_OBJECT
public:
    CompareApply(TMainForm &form, ProfileCompare &dialog);

    // Once the dialog shows its rows (one per field, in that order): window holds the window's
    // values at that moment, the ones a tick writes.
    void offer(const QList<Field> &fields, const ConfigRecord &window);

    QList<Field> ticked() const;
    QPushButton *writeButton() const { return write_; }
    void WriteTickedClick();

private:
    void showTickCount();

    TMainForm &form_;
    ProfileCompare &dialog_;
    QPushButton *write_;
    QList<Field> fields_;
    std::shared_ptr<ConfigRecord> window_;
};
