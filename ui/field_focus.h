#pragma once

#include "record/config_record.h"
#include "record/conversion_error.h"

#include <QString>

class QWidget;

// What the engineer reads beside the field's control, so that a message about a field can name it
// in the window's own words (the control's name when the field has no caption of its own).
QString FieldCaption(const ConfigRecord &record, Field field);

// The text of the box for a text that is not a whole number: the conversion message, and on a
// second line the caption of the field it came from, when it came from one.
QString ConversionErrorText(const ConfigRecord &record, const ConversionError &error);

// Brings the control into sight, switching every page that hides it (the view first, which may
// move the control to the other view's pages), and gives it the keyboard focus with its text
// selected, ready to be typed over.
void FocusControl(QWidget *control);
