#pragma once
// The language of what Qt itself shows in the library's dialogs. The library's
// own texts are German (or come from language files); Qt's standard texts (the
// buttons of message boxes, file and print dialogs) and the month and day names
// of date widgets follow the process locale, which in the host may be anything.
// LibraryLocale() is the locale the library's widgets take for names of months
// and days; TsQtLanguageScope (sQtLanguageScope.h) installs Qt's German texts.

#include <QLocale>

// Whether the setting Sprache asks for German: "DEU" or empty.
bool GermanWanted();

// German for Sprache "DEU" or empty, the default locale otherwise.
QLocale LibraryLocale();
