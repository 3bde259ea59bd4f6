/*
 * Turns a tree of QObjects into the component text stream, and copies property values from one
 * object to another. A write goes depth first from the root: an object's header, its properties,
 * its child components, then the closing end, all appended to one string. Values that match those
 * of a newly created object of the class are left out where such an object is available.
 * Sub-objects recurse under dotted names and collections under item blocks, both through
 * writeProperties. AssignProperties walks the property lists too, but compares no defaults.
 */
#include "platform/stream/ComponentStream.h"

#include "basis/Names.h"

#include "platform/stream/ClassRegistry.h"
#include "platform/stream/Collection.h"
#include "platform/stream/Components.h"
#include "platform/stream/ValueText.h"

#include <QObject>
#include <QSet>

#include <map>
#include <memory>

namespace stream {

namespace {

// With the object itself at depth 0, a dotted name holds at most eight sub-object names before the
// property's own. In assign, which keeps no set of visited objects, this limit is what ends a
// cycle.
constexpr int kMaxSubObjectDepth = 8;
const QString kNewLine = QStringLiteral("\r\n");

QString indentOf(int level) { return QString(level * 2, u' '); }

// The name is already in the object's header line, and copying it in assign would leave two
// objects with the same name.
bool isNameProperty(const Property& property)
{
    return SameName(property.name(), QLatin1String("objectName"));
}

} // namespace

// State of a single write. The cached default objects die with it.
class WriterImpl {
public:
    explicit WriterImpl(const QObject* root) : root_(root) {}

    QString run()
    {
        writeObject(root_, 0);
        return out_;
    }

private:
    void line(int level, const QString& text) { out_ += indentOf(level) + text + kNewLine; }

    void writeObject(const QObject* object, int level)
    {
        const QString className = QString::fromLatin1(object->metaObject()->className());
        const QString name = object->objectName();
        // Both arguments go into one arg call, so a %2 inside an object's name is not taken for a
        // placeholder.
        line(level, name.isEmpty() ? QStringLiteral("object ") + className
                                   : QStringLiteral("object %1: %2").arg(name, className));
        writeProperties(object, defaultsFor(object), QString(), level + 1, 0);
        for (const QObject* child : ChildComponents(object))
            writeObject(child, level + 1);
        line(level, QStringLiteral("end"));
    }

    // The values a new object of the class has. Classes whose construction has
    // side effects (forms) lend the defaults of their nearest harmless ancestor.
    const QObject* defaultsFor(const QObject* object)
    {
        const ClassEntry* entry = NearestRegisteredClass(object->metaObject());
        // Climbs until a class allows a default instance. If none does, the result is null, no
        // value counts as known, and stored values are written even when they are the usual ones.
        while (entry && !entry->defaultInstance)
            entry = entry->meta->superClass() ? NearestRegisteredClass(entry->meta->superClass()) : nullptr;
        if (!entry || !entry->create)
            return nullptr;
        // Keyed by the class that was found, not the object's own, so subclasses falling back on
        // the same ancestor share one instance. It has no parent; the map owns it.
        auto& slot = defaults_[entry->meta];
        if (!slot)
            slot.reset(entry->create(nullptr));
        return slot.get();
    }

    // The flag known separates a default that happens to be an invalid QVariant from having no
    // default to compare with.
    static QVariant defaultValue(const QObject* defaults, const Property& property, bool& known)
    {
        known = false;
        if (!defaults)
            return {};
        const std::optional<Property> counterpart = FindProperty(defaults, property.name());
        if (!counterpart || !counterpart->isReadable())
            return {};
        known = true;
        return counterpart->read(defaults);
    }

    void writeProperties(const QObject* object, const QObject* defaults, const QString& prefix, int level, int depth)
    {
        const bool isRoot = object == root_ && prefix.isEmpty();
        for (const Property& property : Properties(object)) {
            if (isNameProperty(property) || !property.isReadable() || !property.isStored(object))
                continue;
            // Reading a root's visibility back would show the form while it is being built.
            if (isRoot && SameName(property.name(), QLatin1String("Visible")))
                continue;
            switch (property.kind()) {
            case PropertyKind::Event:
                writeEvent(object, property, prefix, level);
                break;
            case PropertyKind::Object:
                writeObjectProperty(object, defaults, property, prefix, level, depth);
                break;
            default:
                writeValue(object, defaults, property, prefix, level);
                break;
            }
        }
    }

    void writeEvent(const QObject* object, const Property& property, const QString& prefix, int level)
    {
        // Handlers are not compared with defaults: a bound one is written, an unbound one leaves
        // no line.
        const QString handler = property.eventHandler(object);
        if (!handler.isEmpty())
            line(level, prefix + property.name() + QStringLiteral(" = ") + handler);
    }

    void writeValue(const QObject* object, const QObject* defaults, const Property& property, const QString& prefix,
                    int level)
    {
        if (!property.isWritable())
            return;
        const QVariant value = property.read(object);
        const std::optional<QString> text = FormatValue(property, value);
        if (!text)
            return;
        if (!property.isAlwaysStored(object)) {
            // Compared as written: a difference the notation does not hold
            // (a size policy's control type) is no difference.
            bool known = false;
            const QVariant standard = defaultValue(defaults, property, known);
            // If both values format to the same text, writing the property would tell the reader
            // nothing new.
            if (known && (standard == value || FormatValue(property, standard) == text))
                return;
        }
        // For a list, the text made above only serves the checks; the output is built again with
        // one row per string.
        if (property.kind() == PropertyKind::StringList)
            writeLines(prefix + property.name(), value.toStringList(), level);
        else
            line(level, prefix + property.name() + QStringLiteral(" = ") + *text);
    }

    void writeLines(const QString& name, const QStringList& lines, int level)
    {
        if (lines.isEmpty()) {
            line(level, name + QStringLiteral(" = ()"));
            return;
        }
        QString text = name + QStringLiteral(" = (");
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // line() indents just the first row and adds just the last line break, so the rows
            // between bring their own. The closing parenthesis sits on the last string's row.
            text += kNewLine + indentOf(level + 1) + FormatString(lines[i]);
            if (i + 1 == lines.size())
                text += u')';
        }
        line(level, text);
    }

    void writeObjectProperty(const QObject* object, const QObject* defaults, const Property& property,
                             const QString& prefix, int level, int depth)
    {
        const QObject* value = property.object(object);
        const QString name = prefix + property.name();
        // Tried before the null test, which is fine because qobject_cast passes null through. A
        // collection must not reach the sub-object code below, which would write its properties
        // instead of its items.
        if (auto* collection = qobject_cast<Collection*>(const_cast<QObject*>(value))) {
            writeCollection(object, property, *collection, name, level, depth);
            return;
        }
        if (!value)
            return;
        // A reference is written by name, so only when that name finds it again.
        if (IsComponent(value) && (value == root_ || FindComponent(root_, value->objectName()) == value)) {
            // The return is outside this test: a read-only reference to a component is dropped,
            // not expanded into dotted names.
            if (property.isWritable())
                line(level, name + QStringLiteral(" = ") + value->objectName());
            return;
        }
        // A sub-object: its own properties under dotted names. A reference to
        // something outside the root is not written; the guard stops cycles.
        if (depth >= kMaxSubObjectDepth || visiting_.contains(value) || IsComponent(value))
            return;
        // Sub-objects are compared with the matching sub-object of the default instance. Without
        // one, their stored values are written in full.
        const QObject* subDefaults = nullptr;
        if (defaults) {
            if (const std::optional<Property> counterpart = FindProperty(defaults, property.name()))
                subDefaults = counterpart->object(defaults);
        }
        // Removed again after the call, so the set holds only the current path: a sub-object
        // reachable through two properties is written under both.
        visiting_.insert(value);
        writeProperties(value, subDefaults, name + u'.', level, depth + 1);
        visiting_.remove(value);
    }

    void writeCollection(const QObject* object, const Property& property, Collection& collection, const QString& name,
                         int level, int depth)
    {
        if (collection.count() == 0 && !property.isAlwaysStored(object))
            return;
        if (collection.count() == 0) {
            line(level, name + QStringLiteral(" = <>"));
            return;
        }
        // One default item serves for comparing all items, and is freed on return.
        const std::unique_ptr<QObject> defaults = collection.createDefaultItem();
        line(level, name + QStringLiteral(" = <"));
        for (int i = 0; i < collection.count(); ++i) {
            line(level + 1, QStringLiteral("item"));
            writeProperties(collection.item(i), defaults.get(), QString(), level + 2, depth + 1);
            // The last item also closes the list, so two items give the rows item, end, item,
            // end>, with their properties between.
            line(level + 1, i + 1 == collection.count() ? QStringLiteral("end>") : QStringLiteral("end"));
        }
    }

    // Not owned; it must stay alive until run() returns.
    const QObject* root_;
    QString out_;
    std::map<const QMetaObject*, std::unique_ptr<QObject>> defaults_;
    QSet<const QObject*> visiting_;
};

Writer::Writer() = default;
Writer::~Writer() = default;

QString Writer::write(const QObject* root)
{
    if (!root)
        return {};
    return WriterImpl(root).run();
}

QString WriteComponent(const QObject* root) { return Writer().write(root); }

// ------------------------------------------------------------------ AssignProperties

namespace {

// Copies by property name, so the two objects may be of different classes; what the target lacks,
// or has as another kind, is skipped.
void assign(const QObject* from, QObject* to, int depth)
{
    // The identity test also stops the recursion where source and target already share a
    // sub-object.
    if (!from || !to || from == to || depth > kMaxSubObjectDepth)
        return;
    for (const Property& source : Properties(from)) {
        if (isNameProperty(source) || !source.isReadable() || !source.isStored(from))
            continue;
        const std::optional<Property> target = FindProperty(to, source.name());
        if (!target || target->kind() != source.kind())
            continue;
        // An event is bound to a method of the source's form; the copy has no form to bind to.
        if (source.kind() == PropertyKind::Event)
            continue;
        if (source.kind() == PropertyKind::Object) {
            QObject* value = source.object(from);
            QObject* own = target->object(to);
            auto* sourceCollection = qobject_cast<Collection*>(value);
            auto* targetCollection = qobject_cast<Collection*>(own);
            // Two collections copy their items and two sub-objects are copied in place, each side
            // keeping its own object. In the remaining cases, such as a component reference or a
            // null, the pointer itself goes to the target's setter.
            if (sourceCollection && targetCollection) {
                targetCollection->assign(*sourceCollection);
            } else if (value && own && !IsComponent(value)) {
                assign(value, own, depth + 1);
            } else if (target->isWritable()) {
                target->write(to, source.read(from));
            }
            continue;
        }
        // Values equal to the defaults are copied as well, since the target may hold something
        // else by now.
        if (target->isWritable())
            target->write(to, source.read(from));
    }
}

} // namespace

void AssignProperties(const QObject* from, QObject* to) { assign(from, to, 0); }

} // namespace stream
