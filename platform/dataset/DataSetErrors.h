#pragma once
// The data set layer's own error texts (translatable, ids "dataset_<n>").

#include <QString>

namespace ds {

[[noreturn]] void RaiseDataSetError(const QString& defaultText, const QString& id, const QString& arg1 = QString(),
                                    const QString& arg2 = QString());

} // namespace ds
