#pragma once

#include "record/fields.h"

#include <QString>

// How the window names each setting: the page it is on and the caption beside it. Every message
// that names a setting to the engineer (the verified write, a refused profile, the differences
// between a unit and a profile) uses these, since the settings file's keys ("ServPassDef",
// "p1lamm") mean nothing on the screen.

// Each in the program's language (the table's Russian texts when no catalogue is loaded).
// The page of the extended view that shows the field, as its tab reads ("Настройки сервера").
QString fieldPage(Field field);
// The field's caption, unique on its own ("Пароль сервера", "Контрольная точка 1: широта, доли
// минуты").
QString fieldCaption(Field field);
// "page: caption", as a list of differences shows a field.
QString fieldPageCaption(Field field);

class ConfigRecord;
// A value as the window shows it, in the program's language: a choice by its item, a flag as "да"
// or "нет", a time as HH:mm.
QString fieldShownValue(const ConfigRecord &record, Field field);

class ConversionError;
// The conversion message as the command line prints it: the original text, then where the value
// came from ("ключ PeriodDef раздела DEVICE, «Настройки устройства: ...»").
QString ConversionErrorKeyText(const ConversionError &error);
