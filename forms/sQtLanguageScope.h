#pragma once
// TsQtLanguageScope installs Qt's German translations for as long as a dialog
// of the library is open, when the setting Sprache is "DEU" (or empty), and
// removes them again, so the host's own windows keep their language. Scopes
// nest; the outermost one installs.

#include <memory>

class QTranslator;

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
