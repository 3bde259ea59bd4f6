#pragma once
// Components: the named objects a form consists of.
//
// A component is a QObject with a non-empty objectName (its Name) that is not
// one of Qt's own helper objects (names starting with "qt_") and is not marked
// transient, or an object that a stream created (a mask may hold a label or a
// panel without a name, and it must be written back like every other). The components of a form are its descendants along the stream's
// child lists (ClassTraits::children), so the pages of a QTabWidget count and
// the tab widget's internal stack does not. The form "owns" all of them: a
// name finds a component anywhere below the form, as the layouts' names are
// unique per form. A window among the descendants (a dialog parented to the
// form) is a component itself, but what lies inside it belongs to that window.

#include <QList>
#include <QString>
#include <QStringView>

class QObject;

namespace stream {

bool IsComponent(const QObject* object);
// Objects that must never be streamed or reached by name (a form's own menu,
// helper objects): transient objects are no components.
void SetTransient(QObject* object, bool transient = true);
bool IsTransient(const QObject* object);
// Marks an object as a component also while it has no name.
void SetStreamed(QObject* object);

// The component children of parent in stream order.
QList<QObject*> ChildComponents(const QObject* parent);
// Every component that owner owns, depth first in stream order.
QList<QObject*> Components(const QObject* owner);
// The component of that name (without regard to case) that owner owns; nullptr when none.
QObject* FindComponent(const QObject* owner, QStringView name);
// True when component is one of owner's components.
bool Owns(const QObject* owner, const QObject* component);

// True while the reader is reading the object's properties and children, up to
// the moment its Loaded() runs.
bool IsLoading(const QObject* object);

// Components that need to finish their set-up after a read implement this;
// the reader calls loaded() once all components are read and all references
// are resolved, the root first and then in reading order.
class Loadable {
public:
    virtual ~Loadable() = default;
    virtual void loaded() = 0;
};

} // namespace stream
