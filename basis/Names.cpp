/*
 * Each kept part is copied, so the result outlives the viewed text.
 */
#include "basis/Names.h"

QStringList SplitNames(QStringView text)
{
    QStringList names;
    for (const QStringView part : text.split(u';')) {
        const QStringView name = part.trimmed();
        if (!name.isEmpty())
            names.append(name.toString());
    }
    return names;
}
