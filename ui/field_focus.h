#pragma once

#include "record/conversion_error.h"

#include <QString>

class QWidget;

// The text of the box for a text that is not a whole number: the conversion message, and on a
// second line the caption of the field it came from (the field table's), when it came from one.
QString ConversionErrorText(const ConversionError &error);

// Brings the control into sight, switching every page that hides it (the view first, which may
// move the control to the other view's pages), and gives it the keyboard focus with its text
// selected, ready to be typed over.
void FocusControl(QWidget *control);
