#pragma once

#include <QCoreApplication>
#include <QString>

// How a long operation reports its way through the unit's steps, and where it may be stopped.
// The window shows the steps as a progress bar and offers to cancel; a run without a window
// passes none. A step is one exchange with the unit together with its retries.
class OperationSteps {
public:
    virtual ~OperationSteps() = default;
    // The number of steps the operation expects to take in all, counted from its start; it may be
    // set again once the operation knows more (the firmware, a skipped group of queries).
    virtual void plan(int steps) = 0;
    // A step has ended. False when the engineer asked to stop: the operation ends at this point,
    // closes the link and shows OperationTexts::cancelled().
    virtual bool stepDone() = 0;
    // The operation is about to change the unit's settings: from here on it runs to its end (a
    // unit half written is worse than a slow one), and stepDone() only counts.
    virtual void committed() = 0;
    // The settings are all sent: what follows (the read-back that proves them) may be stopped
    // again, which ends only that part; the settings stay written.
    virtual void released() {}
    // A new piece of work starts over (the station's next unit): its steps, its commitment and a
    // stop asked for the piece before start afresh, so a stop ends one unit, not the rest.
    virtual void begin() {}
};

namespace Progress {
inline void plan(OperationSteps *steps, int count) {
    if (steps)
        steps->plan(count);
}
// True when the operation goes on.
inline bool stepDone(OperationSteps *steps) {
    return !steps || steps->stepDone();
}
inline void committed(OperationSteps *steps) {
    if (steps)
        steps->committed();
}
inline void released(OperationSteps *steps) {
    if (steps)
        steps->released();
}
inline void begin(OperationSteps *steps) {
    if (steps)
        steps->begin();
}
} // namespace Progress

namespace OperationTexts {
inline QString cancelled() {
    return QCoreApplication::translate("OperationTexts", "Операция отменена");
}
} // namespace OperationTexts
