/*
 * Fills an object tree from a component text. The whole text is parsed into nodes first, then each
 * block is read depth first: its properties, its child blocks, and last the properties put off
 * until the children exist. References to components are collected on the way and resolved once
 * all blocks are read, after which loaded() runs in reading order. Problems that can be stepped
 * over go through one function that asks the reader's hook and throws when it declines.
 */
#include "platform/stream/ComponentStream.h"

#include "basis/Names.h"
#include "basis/TextIds.h"

#include "platform/stream/ClassRegistry.h"
#include "platform/stream/Collection.h"
#include "platform/stream/Components.h"
#include "platform/stream/Registry.h"
#include "platform/stream/ValueText.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <vector>

namespace stream {

namespace {

// Used only in messages, so a component without a name is shown by its class.
QString displayName(const QObject* object)
{
    const QString name = object->objectName();
    return name.isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : name;
}

// Looks only at the direct component children of parent. An empty name matches nothing, so a block
// without a name leads to a new component.
QObject* existingChild(QObject* parent, const QString& name, const QString& className)
{
    if (name.isEmpty())
        return nullptr;
    for (QObject* child : ChildComponents(parent)) {
        if (!SameName(child->objectName(), name))
            continue;
        // The superclasses count too: a block of class QFrame is read into an existing QLabel of
        // that name. The class name must match exactly, including case.
        for (const QMetaObject* m = child->metaObject(); m; m = m->superClass()) {
            if (className == QLatin1String(m->className()))
                return child;
        }
    }
    return nullptr;
}

// The first class in the chain with a registered inserter places the child, and the rest are not
// asked. Without one the child is merely parented.
void insertIntoParent(QObject* parent, QObject* child)
{
    for (const ClassTraits* traits : TraitsChain(parent->metaObject())) {
        if (const auto& inserter = Registry::childInserter(*traits)) {
            inserter(parent, child);
            return;
        }
    }
}

} // namespace

// Holds the state of a single read and is created anew for each call of Reader::read(). It is a
// friend of Reader because error() is protected.
class ReaderImpl {
public:
    ReaderImpl(Reader& reader, QObject* root) : reader_(reader), root_(root) {}

    // When reading throws before finish(), the objects read so far are still marked as loading.
    // Their marks are cleared here by address, which also works for objects deleted meanwhile.
    ~ReaderImpl()
    {
        for (const ReadObject& object : read_)
            SetLoading(object.address, false);
    }

    void run(const QString& text)
    {
        // Parsing needs no access to the root, so a text that fails to parse leaves the root
        // unchanged.
        const ObjectNode node = ParseStream(text);
        // Set before the body is read, because the duplicate check and the reference lookup
        // compare names with the root's current name.
        if (!node.name.isEmpty())
            root_->setObjectName(node.name);
        readBody(root_, node);
        resolveReferences();
        finish();
    }

private:
    // A converted value waiting for the object's children. The names and the line are kept for the
    // message should the write fail later.
    struct Deferred {
        QPointer<QObject> object;
        Property property;
        QVariant value;
        QString componentName;
        QString propertyName;
        int line = 0;
    };
    // A reference by name, kept as text because the target may come later in the stream.
    struct Reference {
        QPointer<QObject> object;
        Property property;
        QString target;
        QString componentName;
        QString propertyName;
        int line = 0;
    };

    // Hands a problem to the reader's error hook; returns only when the hook steps over it.
    void problem(ReadProblem::Kind kind, const QString& message, const QString& id, const QString& component,
                 const QString& property, const QString& className, int line)
    {
        ReadProblem p;
        p.kind = kind;
        p.message = message;
        p.component = component;
        p.property = property;
        p.className = className;
        p.line = line;
        if (!reader_.error(p))
            throw ReadError(message, id, line);
    }

    // Puts component, property and detail into one message. When the hook steps over the problem
    // this returns normally, so callers must leave the property alone themselves.
    void propertyProblem(ReadProblem::Kind kind, const QString& component, const QString& property, int line,
                         const QString& detail)
    {
        const QString id = QStringLiteral("stream_5");
        problem(kind, TextByIdArgs(QStringLiteral("Fehler beim Lesen von %1.%2: %3"), id, {component, property, detail}),
                id, component, property, QString(), line);
    }

    // Must run before the object's properties are applied, so that code reacting to them can see
    // IsLoading(). The order of these calls is also the order in which loaded() runs later.
    void markRead(QObject* object)
    {
        SetLoading(object, true);
        read_.push_back({object, object});
    }

    void readBody(QObject* object, const ObjectNode& node)
    {
        markRead(object);
        // One list for each level of nesting: the put-off properties of an inner component are
        // written before those of the component around it.
        std::vector<Deferred> deferred;
        for (const Assignment& assignment : node.properties)
            apply(object, displayName(object), assignment, &deferred);
        for (const ObjectNode& child : node.children)
            readChild(object, child);
        // Now that the children exist, a value such as currentIndex = 1 on a tab widget has a page
        // to select. Objects deleted since are passed over.
        for (const Deferred& d : deferred) {
            if (d.object && !d.property.write(d.object, d.value))
                propertyProblem(ReadProblem::Kind::InvalidValue, d.componentName, d.propertyName, d.line,
                                QStringLiteral("Ungültiger Eigenschaftswert"));
        }
    }

    void readChild(QObject* parent, const ObjectNode& node)
    {
        // Comes back empty for a duplicate the hook stepped over. existingChild() then finds
        // nothing and a new component without a name is created.
        const QString name = uniqueName(parent, node);
        QObject* child = existingChild(parent, name, node.className);
        if (!child) {
            const ClassEntry* entry = FindClass(node.className);
            if (!entry || !entry->create) {
                problem(ReadProblem::Kind::UnknownClass,
                        TextByIdArgs(QStringLiteral("Klasse %1 nicht gefunden"), QStringLiteral("stream_6"), {node.className}),
                        QStringLiteral("stream_6"), node.name, QString(), node.className, node.line);
                return; // the whole block is stepped over
            }
            child = entry->create(parent);
            // The hook is not asked here: a registered class that yields no object ends the read.
            if (!child)
                throw ReadError(TextByIdArgs(QStringLiteral("Klasse %1 kann nicht erzeugt werden"), QStringLiteral("stream_1"),
                                             {node.className}),
                                QStringLiteral("stream_1"), node.line);
            // Covers create functions that do not parent the new object to the one passed in.
            if (child->parent() != parent)
                child->setParent(parent);
            insertIntoParent(parent, child);
            child->setObjectName(name);
            // Keeps a component without a name among the components, so it is still listed and
            // written back.
            SetStreamed(child);
        }
        readBody(child, node);
    }

    // The block's name, or none when a component of that name was read before
    // or exists elsewhere in the root: lookups by name would find only one of
    // two. Stepped over, the block is still read, as a component without a name,
    // so that nothing of the description is lost.
    QString uniqueName(QObject* parent, const ObjectNode& node)
    {
        if (node.name.isEmpty())
            return {};
        // Case folded, so BT_OK and bt_ok count as the same name.
        const QString key = node.name.toCaseFolded();
        const bool readBefore = namesRead_.contains(key);
        // A direct child of fitting class is no duplicate, since the block is going to be read
        // into it. A child of that name but of another class is one, as is the root's own name.
        const bool elsewhere = !existingChild(parent, node.name, node.className)
                               && (FindComponent(root_, node.name)
                                   || SameName(node.name, root_->objectName()));
        if (!readBefore && !elsewhere) {
            namesRead_.insert(key);
            return node.name;
        }
        const QString id = QStringLiteral("stream_7");
        problem(ReadProblem::Kind::DuplicateName,
                TextByIdArgs(QStringLiteral("Eine Komponente mit der Bezeichnung %1 existiert bereits"), id, {node.name}),
                id, node.name, QString(), node.className, node.line);
        return {};
    }

    // Resolves a dotted name (Title.Caption) to the object holding the last part.
    QObject* holderOf(QObject* object, const QString& component, const Assignment& assignment, QString& last)
    {
        const QStringList parts = assignment.name.split(u'.');
        QObject* holder = object;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const std::optional<Property> property = FindProperty(holder, parts[i]);
            QObject* sub = property && property->kind() == PropertyKind::Object ? property->object(holder) : nullptr;
            if (!sub) {
                propertyProblem(ReadProblem::Kind::UnknownProperty, component, assignment.name, assignment.line,
                                QStringLiteral("Eigenschaft %1 existiert nicht").arg(parts[i]));
                return nullptr;
            }
            holder = sub;
        }
        last = parts.last();
        return holder;
    }

    // Writes one property, or queues it. A null deferred means there is no later moment, as with
    // collection items, and the value is written at once.
    void apply(QObject* object, const QString& component, const Assignment& assignment, std::vector<Deferred>* deferred)
    {
        QString last;
        QObject* holder = holderOf(object, component, assignment, last);
        if (!holder)
            return;
        const std::optional<Property> property = FindProperty(holder, last);
        if (!property || !property->isValid()) {
            propertyProblem(ReadProblem::Kind::UnknownProperty, component, assignment.name, assignment.line,
                            QStringLiteral("Eigenschaft %1 existiert nicht").arg(last));
            return;
        }
        const Value& value = assignment.value;
        // Events and object properties carry names or items rather than plain values, so they
        // bypass ConvertValue().
        switch (property->kind()) {
        case PropertyKind::Event:
            applyEvent(holder, *property, component, assignment);
            return;
        case PropertyKind::Object:
            applyObject(holder, *property, component, assignment);
            return;
        default:
            break;
        }
        const std::optional<QVariant> converted = ConvertValue(value, *property);
        if (!converted) {
            propertyProblem(ReadProblem::Kind::InvalidValue, component, assignment.name, assignment.line,
                            QStringLiteral("Ungültiger Eigenschaftswert"));
            return;
        }
        // The value is converted before it is queued, so one that does not fit is reported in
        // stream order. The question goes to holder, which for a dotted name is the sub-object and
        // not the component.
        if (deferred && property->isAppliedAfterChildren(holder)) {
            deferred->push_back({holder, *property, *converted, component, assignment.name, assignment.line});
            return;
        }
        if (!property->write(holder, *converted))
            propertyProblem(ReadProblem::Kind::InvalidValue, component, assignment.name, assignment.line,
                            QStringLiteral("Ungültiger Eigenschaftswert"));
    }

    void applyEvent(QObject* holder, const Property& property, const QString& component, const Assignment& assignment)
    {
        // Only a bare identifier can name a method; a quoted text is an invalid value.
        if (assignment.value.type != Value::Type::Ident) {
            propertyProblem(ReadProblem::Kind::InvalidValue, component, assignment.name, assignment.line,
                            QStringLiteral("Ungültiger Eigenschaftswert"));
            return;
        }
        // The method is looked up on the root, however deep the component lies.
        if (!property.bindEvent(holder, root_, assignment.value.text))
            propertyProblem(ReadProblem::Kind::UnknownMethod, component, assignment.name, assignment.line,
                            QStringLiteral("Methode %1 nicht gefunden").arg(assignment.value.text));
    }

    void applyObject(QObject* holder, const Property& property, const QString& component, const Assignment& assignment)
    {
        const Value& value = assignment.value;
        // Handled ahead of the isWritable() test below, because items are read into the existing
        // collection and the property itself is not assigned.
        if (value.type == Value::Type::Collection) {
            auto* collection = qobject_cast<Collection*>(property.object(holder));
            if (!collection) {
                propertyProblem(ReadProblem::Kind::InvalidValue, component, assignment.name, assignment.line,
                                QStringLiteral("Ungültiger Eigenschaftswert"));
                return;
            }
            readCollection(*collection, component, assignment);
            return;
        }
        if (value.type != Value::Type::Ident || !property.isWritable()) {
            propertyProblem(ReadProblem::Kind::InvalidValue, component, assignment.name, assignment.line,
                            QStringLiteral("Ungültiger Eigenschaftswert"));
            return;
        }
        if (SameName(value.text, QLatin1String("nil"))) {
            // A QVariant built from the type alone holds its default value, which for a pointer
            // type is a null pointer.
            property.write(holder, QVariant(property.type()));
            return;
        }
        // Names of components further down the stream exist only at the end.
        references_.push_back({holder, property, value.text, component, assignment.name, assignment.line});
    }

    // The items of the stream replace those already present, so reading the same text twice does
    // not double them.
    void readCollection(Collection& collection, const QString& component, const Assignment& assignment)
    {
        collection.clear();
        for (std::size_t i = 0; i < assignment.value.items.size(); ++i) {
            QObject* item = collection.add();
            if (!item)
                throw ReadError(TextByIdArgs(QStringLiteral("Fehler beim Lesen von %1.%2: Element kann nicht angelegt werden"),
                                             QStringLiteral("stream_2"), {component, assignment.name}),
                                QStringLiteral("stream_2"), assignment.line);
            // Items count as read objects too: they are marked as loading and get their loaded()
            // call.
            markRead(item);
            // Gives messages a position, counted from 0: the first item of Columns in GR_1 is
            // shown as GR_1.Columns[0].
            const QString itemName = QStringLiteral("%1.%2[%3]").arg(component, assignment.name).arg(i);
            for (const Assignment& itemAssignment : assignment.value.items[i])
                apply(item, itemName, itemAssignment, nullptr);
        }
    }

    // Must run after the root's body is complete, when every component of the stream that could be
    // created exists, and before any loaded() call.
    void resolveReferences()
    {
        for (const Reference& reference : references_) {
            if (!reference.object)
                continue;
            // The root is compared separately because it is not one of its own components.
            QObject* target = SameName(reference.target, root_->objectName())
                                  ? root_
                                  : FindComponent(root_, reference.target);
            // A target that the property refuses is reported in the same way as a missing one.
            if (!target || !reference.property.write(reference.object, QVariant::fromValue(target)))
                propertyProblem(ReadProblem::Kind::UnresolvedReference, reference.componentName,
                                reference.propertyName, reference.line,
                                QStringLiteral("Komponente %1 nicht gefunden").arg(reference.target));
        }
    }

    // Each object stops loading just before its own loaded(), so the root's
    // loaded() still sees its components loading, as the platform's Loaded does.
    void finish()
    {
        std::vector<ReadObject> done;
        done.swap(read_);
        for (const ReadObject& object : done) {
            // The mark is cleared by address, but the cast uses the guarded pointer: an object
            // deleted by an earlier loaded() gives null and is skipped.
            SetLoading(object.address, false);
            if (auto* loadable = dynamic_cast<Loadable*>(object.watch.data()))
                loadable->loaded();
        }
    }

    struct ReadObject {
        const QObject* address; // also after the object is gone, to clear its mark
        QPointer<QObject> watch;
    };

    Reader& reader_;
    QObject* root_;
    std::vector<ReadObject> read_;
    std::vector<Reference> references_;
    // Case-folded names given out during this read, across all levels of the tree.
    QSet<QString> namesRead_;
};

Reader::Reader(QObject* root) : root_(root) {}
Reader::~Reader() = default;

bool Reader::error(const ReadProblem& problem) { return onError ? onError(problem) : false; }

void Reader::read(const QString& text)
{
    if (!root_)
        throw ReadError(TextById(QStringLiteral("Kein Objekt zum Lesen"), QStringLiteral("stream_3")), QStringLiteral("stream_3"), 0);
    ReaderImpl(*this, root_).run(text);
}

void ReadComponent(QObject* root, const QString& text)
{
    // No hook is set on this reader, so error() returns false and the first problem throws.
    Reader reader(root);
    reader.read(text);
}

} // namespace stream
