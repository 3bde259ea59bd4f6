// Key lookups of the edit fields and the navigator bar. The key search that finds
// or creates a record ("kxFindEdit") comes with the lookups and numbering unit;
// until then it finds nothing and changes nothing.

#include "data/sTable.h"

QVariant TsCustomTable::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    if (resultFields.compare(QLatin1String("kxFindEdit"), Qt::CaseInsensitive) == 0)
        return QVariant(false);
    return ds::MemTable::Lookup(keyFields, keyValues, resultFields);
}
