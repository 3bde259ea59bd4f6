// The edit lock of the SQL table. The lock register lives in the host's database and
// comes with the locking unit; until then every lock is granted and released at once.

#include "data/sTable.h"

#include "data/sTableSupport.h"

bool TsCustomTable::LockRecord(const QString& file, const QString& reference)
{
    (void)file;
    (void)reference;
    return true;
}

bool TsCustomTable::UnlockRecord(const QString& file, const QString& reference)
{
    (void)file;
    (void)reference;
    return true;
}

// The record kinds followed by the key values of the current row, without separators.
QString TsCustomTable::BuildLockReference() const
{
    QString reference;
    for (const TsParam& param : satzarten_)
        reference += param.AsString();
    for (const QString& key : SplitNames(effectiveKeys_))
        reference += FieldByName(key)->AsString();
    return reference;
}
