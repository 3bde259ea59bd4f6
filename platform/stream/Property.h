#pragma once
// The published properties of an object, as the component stream and the
// translation files see them.
//
// A published property is either a Q_PROPERTY of the object's class or an extra
// property that the class registry adds for a class (ClassRegistry.h), for
// example "Caption" on QAbstractButton, which stands for Qt's "text", or "Items"
// on QComboBox, which Qt has no property for. Registered events ("OnClick")
// are published properties too: their value is the name of a method of the root
// object (the form) that the event's signal is connected to.
//
// Names compare without regard to case, as the layouts' own names do
// ("BT_OK.caption" finds "Caption"). A property hidden by the registry for a
// class ("text" on QAbstractButton, "visible" on QWidget) is not published on
// that class and its descendants.

#include <QByteArray>
#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>
#include <vector>

class QObject;

namespace stream {

struct ExtraProperty;
struct EventInfo;
class Collection;

enum class PropertyKind {
    Integer,     // int, uint, qint64 ...; also QColor and QCursor, whose values have names ("clRed", "crHourGlass")
    Char,        // QChar
    Enumeration, // a Q_ENUM; bool counts as the enumeration False, True
    Float,       // double, float
    Text,        // QString
    Set,         // a Q_FLAG, written "[Name1, Name2]"
    StringList,  // QStringList; in a property path followed by ".Text" or ".CommaText"
    Object,      // pointer to a QObject: a sub-object, a Collection or a reference to a component
    Event,       // a signal connected by name to a method of the root
    Variant,     // QVariant, taken as it comes
    Other        // rectangles, sizes, fonts and the like: streamed, never set by a path
};

class Property {
public:
    Property() = default;
    explicit Property(const QMetaProperty& meta);
    explicit Property(const ExtraProperty* extra);
    explicit Property(const EventInfo* event);

    bool isValid() const { return kind_ != Kind::None; }
    QString name() const;
    PropertyKind kind() const;
    QMetaType type() const;
    // The meta object of the class that declares it (the registry's class for extras).
    const QMetaObject* declaringClass() const;
    bool isQtProperty() const { return kind_ == Kind::Meta; }
    QMetaProperty metaProperty() const { return meta_; }

    bool isReadable() const;
    bool isWritable() const;
    // Not stored: STORED false in the class, or a stored-predicate of the registry says no.
    bool isStored(const QObject* object) const;
    // Written even when it has the default value (Q_CLASSINFO("StreamAlways", "Zoom,Columns")).
    bool isAlwaysStored(const QObject* object) const;
    // Applied after the object's children have been read (a tab widget's currentIndex).
    bool isAppliedAfterChildren(const QObject* object) const;

    QVariant read(const QObject* object) const;
    // Converts the value to the property's type where Qt can; false when that fails
    // or the property cannot be written.
    bool write(QObject* object, const QVariant& value) const;

    // Enumerations and sets: the Q_ENUM / Q_FLAG.
    QMetaEnum enumerator() const;
    // Integer properties whose values have names (colours, cursors).
    bool hasNamedValues() const;
    std::optional<QVariant> valueOfName(const QString& name) const;
    QString nameOfValue(const QVariant& value) const; // empty when the value has no name
    // The value of an Integer property from a plain number (a colour from $00BBGGRR).
    QVariant valueOfInteger(qint64 number) const;

    // Object properties.
    QObject* object(const QObject* holder) const;
    bool isCollectionValued(const QObject* holder) const;

    // Events: the bound method's name; binding an empty name detaches the event.
    // Binding looks the method up in root's class (slots and Q_INVOKABLE methods)
    // and connects the signal to it with root as receiver; false when there is
    // no such method or the signatures do not fit (then nothing changes).
    QString eventHandler(const QObject* sender) const;
    bool bindEvent(QObject* sender, QObject* root, const QString& methodName) const;
    QByteArray signalSignature() const;

private:
    enum class Kind { None, Meta, Extra, Event };
    Kind kind_ = Kind::None;
    QMetaProperty meta_;
    const ExtraProperty* extra_ = nullptr;
    const EventInfo* event_ = nullptr;
};

// The published properties of an object in the platform's order: base classes
// first; within a class level the registry's extra properties, then the class's
// Q_PROPERTYs in declaration order, then its events. "objectName" is included
// (it is the component's Name).
std::vector<Property> Properties(const QObject* object);
// Case-insensitive lookup among Properties(object).
std::optional<Property> FindProperty(const QObject* object, QStringView name);

// Events by name, for code that builds a layout by hand and wants the binding
// to be written into masks: BindEvent(button, "OnClick", form, "BT_OKClick").
bool BindEvent(QObject* sender, QStringView eventName, QObject* root, const QString& methodName);
QString EventHandler(const QObject* sender, QStringView eventName);

} // namespace stream
