/*
 * Turns the setting Sprache into a locale and reads it afresh on each call, so nothing is cached
 * here.
 */
#include "forms/sFormLocale.h"

#include "basis/BasisDefs.h"
#include "basis/Names.h"

bool GermanWanted()
{
    const QString language = BasisDefs->GetValue(QStringLiteral("Sprache")).trimmed();
    return language.isEmpty() || SameName(language, QLatin1String("DEU"));
}

QLocale LibraryLocale()
{
    return GermanWanted() ? QLocale(QLocale::German, QLocale::Germany) : QLocale();
}
