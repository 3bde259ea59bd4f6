#pragma once
// The language of what Qt itself shows in the library's dialogs. The library's
// own texts are German (or come from language files); Qt's standard texts (the
// buttons of message boxes, file and print dialogs) and the month and day names
// of date widgets follow the process locale, which in the host may be anything.
//
// TsQtLanguageScope installs Qt's German translations for as long as a dialog
// of the library is open, when the setting Sprache is "DEU" (or empty), and
// removes them again, so the host's own windows keep their language. Scopes
// nest; the outermost one installs. LibraryLocale() is the locale the library's
// widgets take for names of months and days.

#include <QLocale>

#include <memory>

class QTranslator;

// German for Sprache "DEU" or empty, the default locale otherwise.
QLocale LibraryLocale();

class TsQtLanguageScope {
public:
    TsQtLanguageScope();
    ~TsQtLanguageScope();
    TsQtLanguageScope(const TsQtLanguageScope&) = delete;
    TsQtLanguageScope& operator=(const TsQtLanguageScope&) = delete;

    // Whether this scope installed the translations (false inside another scope,
    // for another language, or where Qt's translation files are missing).
    bool Installed() const { return translator_ != nullptr; }

private:
    std::unique_ptr<QTranslator> translator_;
};
