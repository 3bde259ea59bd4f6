#pragma once
// Small helpers shared by the files of the SQL table; not part of its interface.

#include "basis/FlagScope.h"
#include "basis/Names.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

namespace table_detail {

// The hourglass while a statement runs; nothing without a GUI application.
class WaitCursor {
public:
    WaitCursor()
        : active_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (active_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (active_)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool active_;
};

inline bool StartsWithCi(const QString& text, QLatin1StringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace table_detail
