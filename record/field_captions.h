#pragma once

#include "record/fields.h"

#include <QString>

// How the window names each setting: the page it is on and the caption beside it. Every message
// that names a setting to the engineer (the verified write, a refused profile, the differences
// between a unit and a profile) uses these, since the settings file's keys ("ServPassDef",
// "p1lamm") mean nothing on the screen.

// The page of the extended view that shows the field, as its tab reads ("Настройки сервера").
QString fieldPage(Field field);
// The field's caption, unique on its own ("Пароль сервера", "Контрольная точка 1: широта, доли
// минуты").
QString fieldCaption(Field field);
// "page: caption", as a list of differences shows a field.
QString fieldPageCaption(Field field);

class ConversionError;
// The conversion message as the command line prints it: the original text, then where the value
// came from in Russian ("ключ PeriodDef раздела DEVICE, «Настройки устройства: ...»").
QString ConversionErrorKeyText(const ConversionError &error);
