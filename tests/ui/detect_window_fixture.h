#pragma once

#include "tests/ui/window_fixture.h"
#include "ui/hot_plug_watcher.h"

// The window on the virtual driver in virtual time; units are attached before it is created.
class DetectWindowTest : public WindowTest {
protected:
    bool button5() const { return form->control(QStringLiteral("Button5"))->isEnabled(); }
    QString field(Field f) const { return form->record().text(f); }
};
