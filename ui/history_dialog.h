#pragma once

#include "registry/history.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TMainForm;

// What a read of the history brought: the rows, or the reason they could not be read.
struct HistoryRead {
    std::optional<std::vector<HistoryRow>> rows;
    QString error;
};

// One line of the history as the dialog shows it, newest first: the time in local time, the unit,
// who, what, how it went, and which settings the operation wrote differently from the unit's write
// before it.
struct HistoryLine {
    QString time;
    QString unit;
    QString who;
    QString what;
    QString result;
    QString status; // the operation's whole text
    bool ok = false;
    QStringList changed;        // captions; empty for an operation that writes no settings
    bool firstSettings = false; // settings written with no earlier write of the unit to compare
};
std::vector<HistoryLine> HistoryLines(std::vector<HistoryRow> rows);

// "История устройства": the rows of the database in use for one unit (or every unit, with the
// number left empty). The rows are read away from the window's thread, so a slow server leaves
// the window and the dialog alive; a new search waits for the read under way.
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    // Starts reading the rows the filter accepts; done is called on the window's thread, later.
    using Reader = std::function<void(const HistoryFilter &filter, std::function<void(HistoryRead)> done)>;

    // database: the name of the database in use as the window shows it, empty when none is open.
    // unit: the number the search starts with (the unit the window shows).
    HistoryDialog(const QString &database, const QString &unit, Reader reader, QWidget *parent = nullptr);

    // "Найти" (and Enter in the number): reads the history of the unit the field names.
    void FindClick();
    bool reading() const { return reading_; }

    QLineEdit *unitEdit() const { return unit_; }
    QPushButton *findButton() const { return find_; }
    QTableWidget *table() const { return table_; }
    QLabel *noteLabel() const { return note_; }

private:
    void showNote(const QString &text, bool error);
    void showRows(const HistoryRead &read, std::optional<int> unit);

    Reader reader_;
    bool reading_ = false;
    QLineEdit *unit_;
    QPushButton *find_;
    QTableWidget *table_;
    QLabel *note_;
};

// The button "История устройства..." on the page "Дополнительно", placed in code like the
// language's (the form has a fixed size and no room to move anything): in the free strip right of
// the group's title "Об устройстве". It opens the dialog over the database the window uses; the
// rows are read by the operation runner's worker, so reading waits for an operation on the unit
// under way and the next one waits for the read.
class HistoryButton : public QObject {
    Q_OBJECT
public:
    explicit HistoryButton(TMainForm &form);

    void HistoryClick();
    // The dialog while it is open.
    HistoryDialog *dialog() const { return dialog_; }

private:
    void read(const HistoryFilter &filter, std::function<void(HistoryRead)> done);

    TMainForm &form_;
    QPointer<HistoryDialog> dialog_;
};
