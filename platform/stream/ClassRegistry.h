#pragma once
// The class registry of the component stream.
//
// A class that can appear in a mask or layout file registers itself once with a
// factory; the reader creates components by the class name written in the file
// ("object BT_OK: QPushButton"). Registration is an explicit call, because a
// static library drops registration objects that nothing references:
//
//     void RegisterNavBarClass() { stream::RegisterClass<TsNavBar>(); }
//
// and the library's start-up calls such functions once. The Qt widget classes
// used on forms are registered by RegisterStandardClasses() of the widget part
// (platform/stream/widgets/StandardClasses.h).
//
// Traits(meta) adjusts how a class and all its descendants are published:
// extra properties (a Delphi-like "Caption" in place of Qt's "text"), hidden
// properties, events, and how children are listed and inserted (the pages of
// a QTabWidget are its children in the stream, not the widgets of its stack).
// Classes of the project can declare the same in their own header:
//
//     Q_CLASSINFO("event:OnChange", "changed()")        // event name -> signal
//     Q_CLASSINFO("StreamAlways", "Zoom,Columns")       // written even at default value
//     Q_CLASSINFO("StreamAfterChildren", "ActivePage")  // set after the children are read
//
// All functions run on the user-interface thread.

#include "platform/stream/Property.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>


namespace stream {

// Creates a component with the given parent (the parent may be null).
using Factory = std::function<QObject*(QObject* parent)>;

// A property the registry publishes for a class that Qt does not have as such.
struct ExtraProperty {
    QString name;
    QMetaType type;                                            // decides the PropertyKind
    std::function<QVariant(const QObject*)> read;
    std::function<bool(QObject*, const QVariant&)> write;      // empty: read-only
    std::function<bool(const QObject*)> stored;                // empty: always stored
    bool afterChildren = false;                                // set after the children are read
    const QMetaObject* owner = nullptr;                        // filled in by the registry
};

// An event: a published name for a signal of the class.
struct EventInfo {
    QString name;         // "OnClick"
    QByteArray signal;    // normalized signature, "clicked()"
    const QMetaObject* owner = nullptr;
};

class ClassTraits {
public:
    explicit ClassTraits(const QMetaObject* meta) : meta_(meta) {}

    // Adds (or replaces, by name) an extra property.
    ClassTraits& add(ExtraProperty property);
    // Shorthand: publishes an existing Q_PROPERTY under another name and hides the old one.
    ClassTraits& alias(const QString& name, const char* qtProperty);
    ClassTraits& hide(const QStringList& names);
    ClassTraits& event(const QString& name, const char* signal);
    // Stored only when the predicate says so (a widget's font only when set on it).
    ClassTraits& storedIf(const QString& name, std::function<bool(const QObject*)> predicate);
    ClassTraits& afterChildren(const QString& name);
    // The children that are components in the stream, in order. Default: the
    // direct QObject children that IsComponent accepts (Components.h).
    ClassTraits& children(std::function<QList<QObject*>(const QObject*)> lister);
    // Puts a child just created by the reader into its parent, before the child's
    // properties are read (a page into a QTabWidget). Default: nothing more than
    // the parent given to the factory.
    ClassTraits& insertChild(std::function<void(QObject* parent, QObject* child)> inserter);

    const QMetaObject* meta() const { return meta_; }

private:
    friend class Registry;
    const QMetaObject* meta_;
    std::vector<std::unique_ptr<ExtraProperty>> extras_;
    std::vector<std::unique_ptr<EventInfo>> events_;
    QStringList hidden_;
    std::vector<std::pair<QString, std::function<bool(const QObject*)>>> storedIf_;
    QStringList afterChildren_;
    std::function<QList<QObject*>(const QObject*)> children_;
    std::function<void(QObject*, QObject*)> insertChild_;
};

struct ClassEntry {
    QString name;                  // as written in streams: the meta object's class name
    const QMetaObject* meta = nullptr;
    Factory create;
    // False for classes whose construction has side effects (forms): the writer then
    // takes default values from the nearest registered ancestor that allows it.
    bool defaultInstance = true;
};

// The traits of exactly this class (created empty on first use).
ClassTraits& Traits(const QMetaObject& meta);
// The traits of the class and its ancestors, most derived first.
std::vector<const ClassTraits*> TraitsChain(const QMetaObject* meta);

void RegisterClass(const QMetaObject& meta, Factory factory, bool defaultInstance = true);

// T must be constructible from (QObject*), (QWidget*) or () (then given its parent).
template <class T>
void RegisterClass(bool defaultInstance = true)
{
    RegisterClass(T::staticMetaObject, [](QObject* parent) -> QObject* {
        if constexpr (std::is_constructible_v<T, QObject*>) {
            return new T(parent);
        } else if constexpr (std::is_constructible_v<T, QWidget*>) {
            return new T(qobject_cast<QWidget*>(parent));
        } else {
            auto* object = new T();
            object->setParent(parent);
            return object;
        }
    }, defaultInstance);
}

// Case-sensitive, as the platform's class names are; nullptr when unknown.
const ClassEntry* FindClass(QStringView name);
// The entry of the class or of its nearest registered ancestor; nullptr when none.
const ClassEntry* NearestRegisteredClass(const QMetaObject* meta);

} // namespace stream
