/*
 * Decides which objects count as components and walks the tree they form. ChildComponents() yields
 * one level, and collect() and find() build on it to go deeper, stopping at windows. The transient
 * and streamed marks are dynamic properties on the objects themselves, whereas the loading state
 * is kept in a set of addresses shared by the whole process.
 */
#include "platform/stream/Components.h"

#include "basis/Names.h"

#include "platform/stream/Registry.h"

#include <QObject>
#include <QSet>
#include <QWidget>

namespace stream {

namespace {

constexpr const char* kTransient = "zaduTransient";
constexpr const char* kStreamed = "zaduStreamed";

// Holds bare addresses, so an object must be taken out before it is deleted; otherwise a new
// object at the same address would count as loading.
QSet<const QObject*>& loadingObjects()
{
    static QSet<const QObject*> objects;
    return objects;
}

bool isWindow(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->isWindow();
}

// Lists a parent before its children. The window test applies to the children and not to the
// owner: for a form with a dialog that holds an edit field, the form yields the dialog only, while
// starting at the dialog yields the field.
void collect(const QObject* owner, QList<QObject*>& list)
{
    for (QObject* child : ChildComponents(owner)) {
        list.append(child);
        // A window parented to the form keeps what lies inside it to itself.
        if (!isWindow(child))
            collect(child, list);
    }
}

// Same order and window rule as collect(), but ends at the first match, so of two equal names the
// earlier one in stream order wins.
QObject* find(const QObject* owner, QStringView name)
{
    for (QObject* child : ChildComponents(owner)) {
        if (SameName(child->objectName(), name))
            return child;
        if (!isWindow(child)) {
            if (QObject* found = find(child, name))
                return found;
        }
    }
    return nullptr;
}

} // namespace

bool IsComponent(const QObject* object)
{
    if (!object || IsTransient(object))
        return false;
    // The streamed mark counts only while the name is empty; an object named "qt_..." is refused
    // even when marked.
    const QString name = object->objectName();
    if (name.isEmpty())
        return object->property(kStreamed).toBool();
    return !name.startsWith(QLatin1String("qt_"));
}

void SetStreamed(QObject* object)
{
    if (object)
        object->setProperty(kStreamed, true);
}

void SetTransient(QObject* object, bool transient)
{
    // Setting an invalid QVariant removes the dynamic property instead of storing false.
    if (object)
        object->setProperty(kTransient, transient ? QVariant(true) : QVariant());
}

bool IsTransient(const QObject* object) { return object && object->property(kTransient).toBool(); }

QList<QObject*> ChildComponents(const QObject* parent)
{
    QList<QObject*> result;
    if (!parent)
        return result;
    for (const ClassTraits* traits : TraitsChain(parent->metaObject())) {
        // The most derived class with a lister decides alone: its result is returned even when
        // empty, and neither base class listers nor the plain QObject children are added. The
        // IsComponent filter still applies to it.
        if (const auto& lister = Registry::childLister(*traits)) {
            for (QObject* child : lister(parent)) {
                if (IsComponent(child))
                    result.append(child);
            }
            return result;
        }
    }
    for (QObject* child : parent->children()) {
        if (IsComponent(child))
            result.append(child);
    }
    return result;
}

QList<QObject*> Components(const QObject* owner)
{
    QList<QObject*> list;
    if (owner)
        collect(owner, list);
    return list;
}

QObject* FindComponent(const QObject* owner, QStringView name)
{
    // Blank names are refused up front, because streamed components may have no name.
    if (!owner || name.trimmed().isEmpty())
        return nullptr;
    return find(owner, name.trimmed());
}

bool Owns(const QObject* owner, const QObject* component)
{
    // Builds the complete component list for each call; the cast only serves the comparison.
    return owner && component && Components(owner).contains(const_cast<QObject*>(component));
}

bool IsLoading(const QObject* object) { return loadingObjects().contains(object); }

void SetLoading(const QObject* object, bool loading)
{
    if (loading)
        loadingObjects().insert(object);
    else
        loadingObjects().remove(object);
}

} // namespace stream
