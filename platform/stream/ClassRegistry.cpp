/*
 * Keeps two process-wide tables: how a class is published (its traits) and how an instance is
 * created from a class name. The ClassTraits setters each record an adjustment and return the
 * object, so calls can be chained. Lookups climb from a class through superClass(), which lets a
 * setting made for a base class reach its descendants. Changes to either table raise a shared
 * generation number, by which a result derived from them can be recognised as outdated. There is
 * no locking.
 */
#include "platform/stream/ClassRegistry.h"

#include "basis/Names.h"

#include "platform/stream/Registry.h"

#include <QMetaClassInfo>
#include <QObject>

#include <map>
#include <set>

namespace stream {

namespace {

struct RegistryData {
    // Traits are held by pointer, so the references handed out by Traits() stay valid while
    // further classes are added.
    std::map<const QMetaObject*, std::unique_ptr<ClassTraits>> traits;
    std::map<QString, ClassEntry> classes;
    std::set<const QMetaObject*> classInfoAdopted;
    // Starts at 1, so a remembered 0 differs from the first generation.
    unsigned generation = 1;
};

RegistryData& data()
{
    static RegistryData registry;
    return registry;
}

// Keeps names unique within one list: a later entry takes the position of the earlier one and
// destroys it, so a pointer to the old entry must not be kept across this call. A new name goes to
// the end.
template <class T>
void replaceByName(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> entry)
{
    for (auto& existing : list) {
        if (SameName(existing->name, entry->name)) {
            existing = std::move(entry);
            return;
        }
    }
    list.push_back(std::move(entry));
}

} // namespace

// ------------------------------------------------------------------ ClassTraits

ClassTraits& ClassTraits::add(ExtraProperty property)
{
    auto entry = std::make_unique<ExtraProperty>(std::move(property));
    entry->owner = meta_;
    replaceByName(extras_, std::move(entry));
    Registry::touch();
    return *this;
}

// Leaves the traits unchanged when the class has no such property. Otherwise the new name forwards
// to the Qt property: after alias("Caption", "text"), reading Caption reads text, and text itself
// is hidden. A property that cannot be written gets no write function and so stays read-only.
ClassTraits& ClassTraits::alias(const QString& name, const char* qtProperty)
{
    const int index = meta_->indexOfProperty(qtProperty);
    if (index < 0)
        return *this;
    const QMetaProperty target = meta_->property(index);
    ExtraProperty extra;
    extra.name = name;
    extra.type = target.metaType();
    extra.read = [target](const QObject* object) { return target.read(object); };
    if (target.isWritable())
        extra.write = [target](QObject* object, const QVariant& value) { return target.write(object, value); };
    add(std::move(extra));
    hide({QString::fromLatin1(qtProperty)});
    return *this;
}

ClassTraits& ClassTraits::hide(const QStringList& names)
{
    hidden_ += names;
    Registry::touch();
    return *this;
}

ClassTraits& ClassTraits::event(const QString& name, const char* signal)
{
    auto entry = std::make_unique<EventInfo>();
    entry->name = name;
    // Normalizing makes differently spaced signatures compare equal: "changed( int )" is stored as
    // "changed(int)".
    entry->signal = QMetaObject::normalizedSignature(signal);
    entry->owner = meta_;
    replaceByName(events_, std::move(entry));
    Registry::touch();
    return *this;
}

ClassTraits& ClassTraits::storedIf(const QString& name, std::function<bool(const QObject*)> predicate)
{
    // Appends without looking for an earlier predicate of the same name, unlike add() and event(),
    // which replace.
    storedIf_.emplace_back(name, std::move(predicate));
    Registry::touch();
    return *this;
}

ClassTraits& ClassTraits::afterChildren(const QString& name)
{
    afterChildren_.append(name);
    Registry::touch();
    return *this;
}

ClassTraits& ClassTraits::children(std::function<QList<QObject*>(const QObject*)> lister)
{
    children_ = std::move(lister);
    Registry::touch();
    return *this;
}

ClassTraits& ClassTraits::insertChild(std::function<void(QObject*, QObject*)> inserter)
{
    insertChild_ = std::move(inserter);
    Registry::touch();
    return *this;
}

// ------------------------------------------------------------------ Registry

unsigned Registry::generation() { return data().generation; }

void Registry::touch() { ++data().generation; }

const ClassTraits* Registry::find(const QMetaObject* meta)
{
    auto& traits = data().traits;
    const auto it = traits.find(meta);
    return it == traits.end() ? nullptr : it->second.get();
}

void Registry::adoptClassInfoEvents(const QMetaObject* meta)
{
    // The class is marked before its infos are read, so each class is adopted at most once.
    if (!data().classInfoAdopted.insert(meta).second)
        return;
    static const QByteArray prefix("event:");
    // Starting at the offset leaves out inherited infos; those belong to the base class, which is
    // adopted under its own meta object. "event:OnChange" with the value "changed()" becomes the
    // event OnChange for that signal.
    for (int i = meta->classInfoOffset(); i < meta->classInfoCount(); ++i) {
        const QMetaClassInfo info = meta->classInfo(i);
        const QByteArray name(info.name());
        if (name.startsWith(prefix))
            Traits(*meta).event(QString::fromLatin1(name.mid(prefix.size())), info.value());
    }
}

QStringList ClassInfoList(const QMetaObject* meta, const char* name)
{
    QStringList values;
    // Counts from 0, so infos inherited from base classes are included, base classes first. A
    // value "Zoom,Columns" adds two entries.
    for (int i = 0; i < meta->classInfoCount(); ++i) {
        const QMetaClassInfo info = meta->classInfo(i);
        if (qstrcmp(info.name(), name) != 0)
            continue;
        for (const QString& part : QString::fromLatin1(info.value()).split(u',', Qt::SkipEmptyParts))
            values.append(part.trimmed());
    }
    return values;
}

ClassTraits& Traits(const QMetaObject& meta)
{
    auto& slot = data().traits[&meta];
    if (!slot)
        slot = std::make_unique<ClassTraits>(&meta);
    return *slot;
}

std::vector<const ClassTraits*> TraitsChain(const QMetaObject* meta)
{
    std::vector<const ClassTraits*> chain;
    // Classes without traits are skipped and none are created for them, so the chain may be empty.
    for (const QMetaObject* m = meta; m; m = m->superClass()) {
        if (const ClassTraits* traits = Registry::find(m))
            chain.push_back(traits);
    }
    return chain;
}

void RegisterClass(const QMetaObject& meta, Factory factory, bool defaultInstance)
{
    ClassEntry entry;
    entry.name = QString::fromLatin1(meta.className());
    entry.meta = &meta;
    entry.create = std::move(factory);
    entry.defaultInstance = defaultInstance;
    // Registering a name again overwrites the entry in place; pointers from FindClass stay valid
    // and then show the new data.
    data().classes[entry.name] = std::move(entry);
    Registry::touch();
}

const ClassEntry* FindClass(QStringView name)
{
    const auto& classes = data().classes;
    const auto it = classes.find(name.toString());
    return it == classes.end() ? nullptr : &it->second;
}

const ClassEntry* NearestRegisteredClass(const QMetaObject* meta)
{
    for (const QMetaObject* m = meta; m; m = m->superClass()) {
        const ClassEntry* entry = FindClass(QString::fromLatin1(m->className()));
        // The table is keyed by name alone, so the meta object is compared too: a different class
        // that merely shares the name is passed over and the search goes on with the base class.
        if (entry && entry->meta == m)
            return entry;
    }
    return nullptr;
}

} // namespace stream
