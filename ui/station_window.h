#pragma once

#include "record/prompts.h"
#include "station/batch.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

// Where a tool window of this outer size goes beside the form's frame, inside the screen's free
// area: on the left where it fits (the demo's tool window takes the right), else on the right, else
// narrowed to the room on the left down to a readable width, else on the side with more room; kept
// inside the area whatever the form's place, even when that means lying over the form.
QRect PlaceBeside(const QRect &form, const QSize &window, const QRect &area);

// The provisioning station's batch, in a small tool window beside the main window so the form
// keeps its size: one row per unit written since the station was switched on (number, MAC, time,
// result; a failed unit's row in red), the count line, and the button that saves the CSV report.
//
// It shows a copy of the batch, taken on the window's thread while the worker waits or rests: the
// batch itself grows on the worker thread while a unit is written, and the report is written from
// the copy, so neither ever reads it while it changes.
class StationWindow : public QWidget {
    Q_OBJECT
public:
    // report says how the saving went: the text and whether it is a failure.
    using Report = std::function<void(const QString &text, bool failed)>;

    StationWindow(Prompts &prompts, Report report, QWidget *parent = nullptr);

    // Shows the batch as it is now.
    void showBatch(const ProvisioningBatch &batch);
    const ProvisioningBatch &batch() const { return batch_; }
    // Asks for a file name and writes the report.
    void saveReport();

    QTreeWidget *list() const { return list_; }
    QLabel *countLine() const { return count_; }
    QPushButton *reportButton() const { return report_; }
    // While an operation runs the list may be about to change: the report waits.
    void setBusy(bool busy);

signals:
    // The report was written with the first `rows` rows of the batch.
    void reportWritten(int rows);

private:
    void fitRowHeights();
    void enableReport();

    ProvisioningBatch batch_;
    Prompts &prompts_;
    Report reportSaved_;
    Prompts::FileDialog reportDialog_;
    QTreeWidget *list_ = nullptr;
    QLabel *count_ = nullptr;
    QPushButton *report_ = nullptr;
    bool busy_ = false;
};
