#pragma once
// Internal: the notation of the component text stream. The parser
// (ValueTextParser.cpp) turns a text into a tree of object blocks; the conversions
// (ValueTextConvert.cpp) turn a parsed value into the value of a property, and the
// formatting (ValueTextFormat.cpp) turns a property's value into text.

#include "platform/stream/Property.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace stream {

struct Assignment;

struct Value {
    enum class Type { Integer, Float, String, Ident, Set, List, Collection, Binary };
    Type type = Type::Ident;
    qint64 integer = 0;
    double number = 0;
    QString text;               // String, Ident
    QByteArray bytes;           // Binary
    std::vector<Value> elements; // Set (idents), List
    std::vector<std::vector<Assignment>> items; // Collection
    int line = 0;
};

struct Assignment {
    QString name; // may be dotted: Title.Caption
    Value value;
    int line = 0;
};

struct ObjectNode {
    QString name;
    QString className;
    int line = 0;
    std::vector<Assignment> properties;
    std::vector<ObjectNode> children;
};

// Throws ReadError for a syntax error.
ObjectNode ParseStream(const QString& text);

// The value for a property of the given kind and type; nullopt when it does not
// fit. Object and Event values are names and are resolved by the reader.
std::optional<QVariant> ConvertValue(const Value& value, const Property& property);
// The text of a property's value; nullopt for values the notation cannot hold.
// Object, Event and collection values are written by the writer itself.
std::optional<QString> FormatValue(const Property& property, const QVariant& value);

QString FormatString(const QString& text);

} // namespace stream
