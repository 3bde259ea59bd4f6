#include "platform/dataset/DataSetErrors.h"

#include "basis/Exceptions.h"
#include "basis/MsgBox.h"

namespace ds {

void RaiseDataSetError(const QString& defaultText, const QString& id, const QString& arg1, const QString& arg2)
{
    QString text = TextById(defaultText, id);
    if (!arg1.isNull())
        text = text.arg(arg1);
    if (!arg2.isNull())
        text = text.arg(arg2);
    throw Exception(text);
}

} // namespace ds
