// Key lookups of the edit fields and the navigator bar. The key search that finds
// or creates a record ("kxFindEdit") comes with the lookups and numbering unit;
// until then it finds nothing and changes nothing.

#include "data/sTable.h"

#include "basis/Names.h"

QVariant TsCustomTable::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    if (SameName(resultFields, QLatin1String("kxFindEdit")))
        return QVariant(false);
    return ds::MemTable::Lookup(keyFields, keyValues, resultFields);
}
