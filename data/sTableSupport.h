#pragma once
// Small helpers shared by the files of the SQL table; not part of its interface.

#include "basis/BusyIndicator.h"
#include "basis/FlagScope.h"
#include "basis/Names.h"
#include "platform/fbclient/Transaction.h"

#include <QString>
#include <QStringList>

namespace table_detail {

inline bool StartsWithCi(const QString& text, QLatin1StringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// Rolls a transaction back on the way out of a failed step; never throws itself.
inline void RollbackQuietly(fb::Transaction& transaction)
{
    try {
        if (transaction.Active())
            transaction.Rollback();
    } catch (...) {
        // The original failure is the one worth reporting.
    }
}

} // namespace table_detail
