/*
 * Throws the exception ErrorById builds from a default text and its id; null arguments are
 * dropped, empty ones kept.
 */
#include "platform/dataset/DataSetErrors.h"

#include "basis/Exceptions.h"
#include "basis/TextIds.h"

namespace ds {

void RaiseDataSetError(const QString& defaultText, const QString& id, const QString& arg1, const QString& arg2)
{
    QStringList args;
    if (!arg1.isNull())
        args << arg1;
    if (!arg2.isNull())
        args << arg2;
    throw ErrorById(defaultText, id, args);
}

} // namespace ds
