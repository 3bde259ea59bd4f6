#pragma once
// Names of fields, components, properties, parameters and text ids: they compare
// without regard to case, and lists of them are written separated by ";".

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>

// Whether two names are the same without regard to case.
inline bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
inline bool SameName(QStringView a, QLatin1StringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
inline bool SameName(QLatin1StringView a, QLatin1StringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Names separated by ";", blanks around them dropped, empty names skipped.
QStringList SplitNames(QStringView text);
