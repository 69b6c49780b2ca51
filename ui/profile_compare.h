#pragma once

#include "record/fields.h"

#include <QDialog>
#include <QList>

class ConfigRecord;
class QLabel;
class QTableWidget;

// The differences between a unit and the window, before anything is written: one row per setting,
// its caption as the window shows it, the value in the unit and the value in the window. The two
// secrets show only that they differ.
class ProfileCompare : public QDialog {
    Q_OBJECT
public:
    explicit ProfileCompare(QWidget *parent = nullptr);
    // unit: what the unit holds; window: what a write would leave in it.
    void show(const ConfigRecord &unit, const ConfigRecord &window, const QList<Field> &fields);

    QTableWidget *table() const { return table_; }

private:
    QTableWidget *table_;
    QLabel *summary_;
};

// A value as the window shows it: a choice by its item, a flag as yes or no, a secret hidden.
QString ShownSettingValue(const ConfigRecord &record, Field field);
