#pragma once
// Small helpers shared by the files of the SQL table; not part of its interface.

#include "basis/BusyIndicator.h"
#include "basis/FlagScope.h"
#include "basis/Names.h"

#include <QString>
#include <QStringList>

namespace table_detail {

inline bool StartsWithCi(const QString& text, QLatin1StringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace table_detail
