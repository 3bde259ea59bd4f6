#pragma once
// Readable test failures: Qt's texts, lists and values print as what they hold.
// zadu_test() includes this header first in every test source, so that every
// unit of a test program prints these types the same way.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{' << list.join(QStringLiteral(" | ")).toStdString() << '}';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << "bytes \"" << bytes.toPercentEncoding(" !\"#$&'()*+,/:;<=>?@[\\]^`{|}~").toStdString() << '"';
}

inline void PrintTo(const QVariant& value, std::ostream* os)
{
    if (!value.isValid()) {
        *os << "null";
        return;
    }
    *os << value.typeName() << ' ';
    PrintTo(value.toString(), os);
}
