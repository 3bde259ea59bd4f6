#pragma once
// Small helpers shared by the basis tests.

#include "tests/support/TestFiles.h"

#include <QLocale>
#include <QString>


// Runs a block under another default locale and puts German back afterwards.
class LocaleScope {
public:
    explicit LocaleScope(QLocale::Language language) { QLocale::setDefault(QLocale(language)); }
    ~LocaleScope() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
};
