// Qt's own texts and the names of months and days in the library's language,
// whatever the process locale: installed while a library dialog is open, gone
// afterwards.

#include "forms/SDATE.h"
#include "forms/sQtLanguageScope.h"
#include "forms/sFormLocale.h"

#include "basis/BasisDefs.h"
#include "basis/DateTime.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// translate() hands back the source text when no installed translator knows it, so "Cancel" means
// that no German Qt texts are active.
QString CancelText()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

// The process in an English locale, the setting Sprache as given; both put back.
class EnglishHost {
public:
    // The initializer reads the old setting before the body overwrites it.
    explicit EnglishHost(const QString& language) : saved_(BasisDefs->GetValue(QStringLiteral("Sprache")))
    {
        QLocale::setDefault(QLocale::c());
        BasisDefs->SetValue(QStringLiteral("Sprache"), language);
    }
    ~EnglishHost()
    {
        BasisDefs->SetValue(QStringLiteral("Sprache"), saved_);
        // Later tests run under this fixed German locale; only the setting is restored from a
        // saved value.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

private:
    QString saved_;
};

TEST(QtLanguage, GermanQtTextsOnlyWhileTheOutermostScopeLives)
{
    EnglishHost host(QStringLiteral("DEU"));
    EXPECT_EQ(CancelText(), QStringLiteral("Cancel"));
    {
        TsQtLanguageScope dialog;
        // Without the translation files the comparisons below would mean nothing, so the test
        // stops here.
        ASSERT_TRUE(dialog.Installed()) << "Qt's German translations (qt6-translations-l10n) are missing";
        EXPECT_EQ(CancelText(), QStringLiteral("Abbrechen"));
        {
            TsQtLanguageScope nested;
            // The outer scope has already installed the texts, so the nested one installs nothing
            // and has nothing to remove when it ends.
            EXPECT_FALSE(nested.Installed());
            EXPECT_EQ(CancelText(), QStringLiteral("Abbrechen"));
        }
        EXPECT_EQ(CancelText(), QStringLiteral("Abbrechen")) << "the inner scope leaves the outer one's texts";
    }
    EXPECT_EQ(CancelText(), QStringLiteral("Cancel")) << "the host keeps its own language afterwards";
}

TEST(QtLanguage, AnotherLanguageLeavesQtAsItIs)
{
    EnglishHost host(QStringLiteral("ENG"));
    TsQtLanguageScope dialog;
    EXPECT_FALSE(dialog.Installed());
    EXPECT_EQ(CancelText(), QStringLiteral("Cancel"));
    // The library's locale is then the process default, which EnglishHost set to C.
    EXPECT_EQ(LibraryLocale(), QLocale::c());
}

TEST(QtLanguage, TheDateDialogNamesMonthsAndDaysInGerman)
{
    // Declared before the dialog and so destroyed after it, which keeps the setting in place for
    // the dialog's whole life.
    EnglishHost host(QStringLiteral("DEU"));
    TsDatum dialog;
    dialog.SetStartDate(EncodeDate(2026, 12, 24));
    EXPECT_EQ(dialog.ED_Kalender->locale().monthName(12), QStringLiteral("Dezember"));
    // QLocale counts days from Monday as 1, so 4 is Donnerstag, the weekday of 24 December 2026
    // expected below.
    EXPECT_EQ(dialog.ED_Kalender->locale().dayName(4, QLocale::NarrowFormat), QStringLiteral("D"));
    EXPECT_EQ(dialog.ED_Datum->text(), QStringLiteral("Donnerstag, 24. Dezember 2026"));
}

} // namespace
