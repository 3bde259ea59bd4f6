/*
 * Puts Qt meta properties, registry extras and registry events behind one value type. A Property
 * carries a kind tag and the matching source, and most of its methods switch on that tag. The list
 * functions merge the entries of each class level, base first, into one list per meta object,
 * which is cached until the registry's generation changes. The lookups by name search that list.
 * Event bindings are kept as dynamic properties on the sender, so a later bind finds the earlier
 * connection and can cut it.
 */
#include "platform/stream/Property.h"

#include "platform/stream/Collection.h"
#include "platform/stream/Registry.h"

#include "basis/Color.h"
#include "basis/widgets/QtColor.h"
#include "basis/Names.h"

#include <QCursor>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <array>
#include <unordered_map>

namespace stream {

namespace {

// ------------------------------------------------------------------ kinds

PropertyKind kindOfType(QMetaType type)
{
    // Types with a case of their own are settled by id, and the flags are consulted only for the
    // rest. There is no result for Set here, since the type alone does not tell flags from a plain
    // enumeration. Property::kind() decides that first.
    switch (type.id()) {
    case QMetaType::Bool:
        return PropertyKind::Enumeration;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::QColor: case QMetaType::QCursor:
        return PropertyKind::Integer;
    case QMetaType::QChar: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return PropertyKind::Char;
    case QMetaType::Double: case QMetaType::Float:
        return PropertyKind::Float;
    case QMetaType::QString:
        return PropertyKind::Text;
    case QMetaType::QStringList:
        return PropertyKind::StringList;
    case QMetaType::QVariant:
        return PropertyKind::Variant;
    default:
        break;
    }
    if (type.flags() & QMetaType::PointerToQObject)
        return PropertyKind::Object;
    if (type.flags() & QMetaType::IsEnumeration)
        return PropertyKind::Enumeration;
    return PropertyKind::Other;
}

// ------------------------------------------------------------------ named values

struct CursorName {
    const char* name;
    Qt::CursorShape shape;
    int number; // the platform's cursor number
};

// The order matters, because nameOfValue() returns the first row with a matching shape.
// ForbiddenCursor comes out as "crNoDrop" and not "crNo", BusyCursor as "crSQLWait", and
// ArrowCursor as "crDefault". A new alias for a shape belongs below the row whose name should be
// written.
constexpr std::array<CursorName, 21> kCursors = {{
    {"crDefault", Qt::ArrowCursor, 0},       {"crArrow", Qt::ArrowCursor, -2},
    {"crCross", Qt::CrossCursor, -3},        {"crIBeam", Qt::IBeamCursor, -4},
    {"crSizeNESW", Qt::SizeBDiagCursor, -6}, {"crSizeNS", Qt::SizeVerCursor, -7},
    {"crSizeNWSE", Qt::SizeFDiagCursor, -8}, {"crSizeWE", Qt::SizeHorCursor, -9},
    {"crUpArrow", Qt::UpArrowCursor, -10},   {"crHourGlass", Qt::WaitCursor, -11},
    {"crDrag", Qt::DragMoveCursor, -12},     {"crNoDrop", Qt::ForbiddenCursor, -13},
    {"crHSplit", Qt::SplitHCursor, -14},     {"crVSplit", Qt::SplitVCursor, -15},
    {"crMultiDrag", Qt::DragCopyCursor, -16}, {"crSQLWait", Qt::BusyCursor, -17},
    {"crNo", Qt::ForbiddenCursor, -18},      {"crAppStart", Qt::BusyCursor, -19},
    {"crHelp", Qt::WhatsThisCursor, -20},    {"crHandPoint", Qt::PointingHandCursor, -21},
    {"crSizeAll", Qt::SizeAllCursor, -22},
}};

bool isNamedValueType(QMetaType type)
{
    return type.id() == QMetaType::QColor || type.id() == QMetaType::QCursor;
}

// ------------------------------------------------------------------ event bindings

struct EventBinding {
    // The method's name as the root's class spells it, not as the caller typed it.
    QString handler;
    QMetaObject::Connection connection;
};

// The key is built from the registered event's name, so a lookup as "onclick" and one as "OnClick"
// end at the same dynamic property.
QByteArray bindingKey(const EventInfo* event) { return "zaduEvent:" + event->name.toLatin1(); }

// Finds a method of root that the signal can be connected to. A namesake with unsuitable
// parameters does not end the search, so an overload further down the class chain can still match.
// An invalid method is returned when none fits.
QMetaMethod findHandler(const QObject* root, const QString& name, const QMetaMethod& signal)
{
    const QMetaObject* meta = root->metaObject();
    // From the last method down, so a derived class's method wins over an ancestor's.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        // A signal of the same name is not accepted as a handler.
        if (method.methodType() != QMetaMethod::Slot && method.methodType() != QMetaMethod::Method)
            continue;
        if (!SameName(QString::fromLatin1(method.name()), name))
            continue;
        // Qt accepts a receiver that takes fewer arguments than the signal sends, so clicked(bool)
        // fits a handler without parameters.
        if (QMetaObject::checkConnectArgs(signal, method))
            return method;
    }
    return {};
}

} // namespace

// ------------------------------------------------------------------ Property

Property::Property(const QMetaProperty& meta) : kind_(Kind::Meta), meta_(meta) {}
// The pointer is kept without ownership, so the registry's entry has to outlive this Property and
// its copies.
Property::Property(const ExtraProperty* extra) : kind_(Kind::Extra), extra_(extra) {}
Property::Property(const EventInfo* event) : kind_(Kind::Event), event_(event) {}

QString Property::name() const
{
    switch (kind_) {
    case Kind::Meta: return QString::fromLatin1(meta_.name());
    case Kind::Extra: return extra_->name;
    case Kind::Event: return event_->name;
    case Kind::None: break;
    }
    return {};
}

QMetaType Property::type() const
{
    switch (kind_) {
    case Kind::Meta: return meta_.metaType();
    case Kind::Extra: return extra_->type;
    case Kind::Event: return QMetaType::fromType<QString>();
    case Kind::None: break;
    }
    return {};
}

// Tells sets from enumerations through the meta enum before falling back to the type.
PropertyKind Property::kind() const
{
    if (kind_ == Kind::Event)
        return PropertyKind::Event;
    if (kind_ == Kind::Meta && meta_.isEnumType())
        return meta_.isFlagType() ? PropertyKind::Set : PropertyKind::Enumeration;
    // An extra whose enumeration is not known to the meta object system skips this branch, and its
    // type flag then makes it a plain Enumeration.
    if (kind_ == Kind::Extra && (extra_->type.flags() & QMetaType::IsEnumeration) && enumerator().isValid())
        return enumerator().isFlag() ? PropertyKind::Set : PropertyKind::Enumeration;
    return kindOfType(type());
}

const QMetaObject* Property::declaringClass() const
{
    switch (kind_) {
    case Kind::Meta: return meta_.enclosingMetaObject();
    case Kind::Extra: return extra_->owner;
    case Kind::Event: return event_->owner;
    case Kind::None: break;
    }
    return nullptr;
}

bool Property::isReadable() const
{
    switch (kind_) {
    case Kind::Meta: return meta_.isReadable();
    case Kind::Extra: return bool(extra_->read);
    case Kind::Event: return true;
    case Kind::None: break;
    }
    return false;
}

bool Property::isWritable() const
{
    switch (kind_) {
    case Kind::Meta: return meta_.isWritable();
    case Kind::Extra: return bool(extra_->write);
    case Kind::Event: return true;
    case Kind::None: break;
    }
    return false;
}

// The declaration is asked first, and a "no" there is final. After that the first predicate
// registered for this name along the traits chain decides alone, and later ones are not asked.
// Without a predicate the property counts as stored.
bool Property::isStored(const QObject* object) const
{
    if (kind_ == Kind::None)
        return false;
    if (kind_ == Kind::Meta && !meta_.isStored())
        return false;
    if (kind_ == Kind::Extra && extra_->stored && !extra_->stored(object))
        return false;
    const QString own = name();
    for (const ClassTraits* traits : TraitsChain(object->metaObject())) {
        for (const auto& [propertyName, predicate] : Registry::storedIf(*traits)) {
            if (SameName(propertyName, own))
                return predicate(object);
        }
    }
    return true;
}

bool Property::isAlwaysStored(const QObject* object) const
{
    return ClassInfoList(object->metaObject(), "StreamAlways").contains(name(), Qt::CaseInsensitive);
}

// One yes from the extra itself, the registry's traits or the class info is enough. The reader
// uses the answer to hold a write back until the children exist.
bool Property::isAppliedAfterChildren(const QObject* object) const
{
    if (kind_ == Kind::Extra && extra_->afterChildren)
        return true;
    const QString own = name();
    for (const ClassTraits* traits : TraitsChain(object->metaObject())) {
        if (Registry::afterChildren(*traits).contains(own, Qt::CaseInsensitive))
            return true;
    }
    return ClassInfoList(object->metaObject(), "StreamAfterChildren").contains(own, Qt::CaseInsensitive);
}

// For an event the value is the name of the bound method, empty when nothing is bound.
QVariant Property::read(const QObject* object) const
{
    switch (kind_) {
    case Kind::Meta: return meta_.read(object);
    case Kind::Extra: return extra_->read ? extra_->read(object) : QVariant();
    case Kind::Event: return eventHandler(object);
    case Kind::None: break;
    }
    return {};
}

bool Property::write(QObject* object, const QVariant& value) const
{
    switch (kind_) {
    case Kind::Meta:
        if (!meta_.isWritable())
            return false;
        // Enumerations skip the conversion because QMetaProperty::write() itself accepts numbers
        // and key names for them, and a QVariant property takes the value as it is. For others the
        // conversion comes first: the text "12" reaches an int property as 12, while "abc" returns
        // false before the setter is called.
        if (meta_.metaType().id() != QMetaType::QVariant && value.metaType() != meta_.metaType()
            && !meta_.isEnumType()) {
            QVariant converted = value;
            if (!converted.convert(meta_.metaType()))
                return false;
            return meta_.write(object, converted);
        }
        return meta_.write(object, value);
    case Kind::Extra: {
        if (!extra_->write)
            return false;
        // An extra registered without a valid type gets the value unconverted, so its write
        // function has to cope with whatever arrives.
        if (extra_->type.isValid() && extra_->type.id() != QMetaType::QVariant && value.metaType() != extra_->type) {
            QVariant converted = value;
            if (!converted.convert(extra_->type))
                return false;
            return extra_->write(object, converted);
        }
        return extra_->write(object, value);
    }
    // Events cannot be written here, since connecting one needs the root object as well. That is
    // what bindEvent() is for.
    case Kind::Event:
    case Kind::None:
        break;
    }
    return false;
}

QMetaEnum Property::enumerator() const
{
    if (kind_ == Kind::Meta)
        return meta_.enumerator();
    if (kind_ == Kind::Extra && (extra_->type.flags() & QMetaType::IsEnumeration) && extra_->type.metaObject()) {
        const QMetaObject* scope = extra_->type.metaObject();
        QByteArray enumName(extra_->type.name());
        // indexOfEnumerator() wants the unscoped name, so "Qt::CheckState" is cut to "CheckState".
        // Without a colon lastIndexOf() gives -1, and mid(0) keeps the whole name.
        enumName = enumName.mid(enumName.lastIndexOf(':') + 1);
        const int index = scope->indexOfEnumerator(enumName.constData());
        if (index >= 0)
            return scope->enumerator(index);
    }
    return {};
}

bool Property::hasNamedValues() const { return isNamedValueType(type()); }

std::optional<QVariant> Property::valueOfName(const QString& name) const
{
    const QString trimmed = name.trimmed();
    if (type().id() == QMetaType::QColor) {
        TColor color = 0;
        if (ColorFromName(trimmed, color))
            return QVariant(ToQColor(color));
        return std::nullopt;
    }
    // Several names share a shape, so a name may not survive a round trip: "crNo" gives
    // ForbiddenCursor, which nameOfValue() turns into "crNoDrop".
    if (type().id() == QMetaType::QCursor) {
        for (const CursorName& cursor : kCursors) {
            if (SameName(trimmed, QLatin1String(cursor.name)))
                return QVariant(QCursor(cursor.shape));
        }
    }
    return std::nullopt;
}

QString Property::nameOfValue(const QVariant& value) const
{
    if (type().id() == QMetaType::QColor) {
        const QString text = ColorToText(FromQColor(value.value<QColor>()));
        // A text starting with '$' is the number form of a colour, which means that it has no
        // name.
        return text.startsWith(u'$') ? QString() : text;
    }
    if (type().id() == QMetaType::QCursor) {
        const Qt::CursorShape shape = value.value<QCursor>().shape();
        for (const CursorName& cursor : kCursors) {
            if (cursor.shape == shape)
                return QString::fromLatin1(cursor.name);
        }
    }
    return {};
}

QVariant Property::valueOfInteger(qint64 number) const
{
    if (type().id() == QMetaType::QColor)
        return QVariant(ToQColor(TColor(number)));
    if (type().id() == QMetaType::QCursor) {
        for (const CursorName& cursor : kCursors) {
            if (cursor.number == number)
                return QVariant(QCursor(cursor.shape));
        }
        // Numbers missing from the table, such as -1 or -5, give an invalid QVariant.
        return {};
    }
    // The result holds a qint64 whatever the property's integer type is; write() converts it.
    return QVariant(number);
}

// Goes by the declared type, so the property is not even read when it is no object pointer. A null
// result can also mean that the property currently holds no object.
QObject* Property::object(const QObject* holder) const
{
    if (kindOfType(type()) != PropertyKind::Object)
        return nullptr;
    return read(holder).value<QObject*>();
}

// Looks at the object held at the moment and not at the declared type, so a property whose pointer
// is null is not collection valued.
bool Property::isCollectionValued(const QObject* holder) const
{
    return qobject_cast<Collection*>(object(holder)) != nullptr;
}

QByteArray Property::signalSignature() const { return kind_ == Kind::Event ? event_->signal : QByteArray(); }

QString Property::eventHandler(const QObject* sender) const
{
    if (kind_ != Kind::Event || !sender)
        return {};
    // A sender that was never bound has no such dynamic property; value() then gives a default
    // EventBinding with an empty handler.
    return sender->property(bindingKey(event_).constData()).value<EventBinding>().handler;
}

// Both the signal and the method are looked up before the old connection is touched, so a failed
// lookup leaves the earlier binding working.
bool Property::bindEvent(QObject* sender, QObject* root, const QString& methodName) const
{
    if (kind_ != Kind::Event || !sender)
        return false;
    const QByteArray key = bindingKey(event_);
    const QString handler = methodName.trimmed();
    QMetaMethod slot;
    QMetaMethod signal;
    // Detaching needs neither the signal nor a root, so root may be null when the name is empty.
    if (!handler.isEmpty()) {
        const int signalIndex = sender->metaObject()->indexOfSignal(event_->signal.constData());
        if (signalIndex < 0 || !root)
            return false;
        signal = sender->metaObject()->method(signalIndex);
        slot = findHandler(root, handler, signal);
        if (!slot.isValid())
            return false;
    }
    const EventBinding old = sender->property(key.constData()).value<EventBinding>();
    // Without this the old handler would keep running next to the new one.
    if (old.connection)
        QObject::disconnect(old.connection);
    if (handler.isEmpty()) {
        // Setting an invalid QVariant removes a dynamic property in Qt, so no empty binding stays
        // behind.
        sender->setProperty(key.constData(), QVariant());
        return true;
    }
    EventBinding binding{QString::fromLatin1(slot.name()), QObject::connect(sender, signal, root, slot)};
    sender->setProperty(key.constData(), QVariant::fromValue(binding));
    return true;
}

// ------------------------------------------------------------------ property lists

namespace {

// A name that is already listed is replaced where it stands. If a base class gave A and B and a
// derived class declares A again, the list is still A, B, with the derived A in front.
void mergeByName(std::vector<Property>& list, const Property& entry)
{
    const QString name = entry.name();
    for (Property& existing : list) {
        if (SameName(existing.name(), name)) {
            existing = entry;
            return;
        }
    }
    list.push_back(entry);
}

// Builds the list level by level, so that the entries of a derived class override those of its
// ancestors through mergeByName().
std::vector<Property> buildProperties(const QMetaObject* meta)
{
    std::vector<const QMetaObject*> levels;
    // Inserting at the front turns the walk from derived to base around, which puts the root class
    // first.
    for (const QMetaObject* m = meta; m; m = m->superClass())
        levels.insert(levels.begin(), m);

    // Collected for the whole chain before any level is visited, so a name hidden by a derived
    // class also disappears from the base level that declares it. Only Q_PROPERTYs are checked
    // against it, with regard to case; extras and events are not.
    QStringList hidden;
    for (const ClassTraits* traits : TraitsChain(meta))
        hidden += Registry::hidden(*traits);

    std::vector<Property> list;
    for (const QMetaObject* level : levels) {
        const ClassTraits* traits = Registry::find(level);
        std::vector<Property> own;
        if (traits) {
            for (const auto& extra : Registry::extras(*traits))
                own.emplace_back(extra.get());
        }
        // The offset limits the loop to what this level declares itself; inherited properties were
        // handled at their own level.
        for (int i = level->propertyOffset(); i < level->propertyCount(); ++i) {
            const QMetaProperty property = level->property(i);
            const QString name = QString::fromLatin1(property.name());
            if (hidden.contains(name))
                continue;
            // Within one level an extra wins over a Q_PROPERTY of the same name.
            const bool shadowed = std::any_of(own.begin(), own.end(), [&](const Property& p) {
                return SameName(p.name(), name);
            });
            if (!shadowed)
                own.emplace_back(property);
        }
        // Events come last and are not checked for shadowing, so an event replaces an entry of the
        // same name when the level is merged.
        if (traits) {
            for (const auto& event : Registry::events(*traits))
                own.emplace_back(event.get());
        }
        for (const Property& entry : own)
            mergeByName(list, entry);
    }
    return list;
}

} // namespace

std::vector<Property> Properties(const QObject* object)
{
    if (!object)
        return {};
    const QMetaObject* meta = object->metaObject();
    // This precedes the comparison of generations, so that events declared through class info are
    // registered before the list is built.
    for (const QMetaObject* m = meta; m; m = m->superClass())
        Registry::adoptClassInfoEvents(m);

    struct Cached {
        // A new cache entry starts at 0, so the first build relies on the registry's generation
        // being something else.
        unsigned generation = 0;
        std::vector<Property> properties;
    };
    static std::unordered_map<const QMetaObject*, Cached> cache;
    Cached& cached = cache[meta];
    // A stale entry is rebuilt only when its class is next asked for.
    if (cached.generation != Registry::generation()) {
        cached.properties = buildProperties(meta);
        cached.generation = Registry::generation();
    }
    // The caller gets a copy, so a loop over it is not disturbed when the cache entry is rebuilt
    // meanwhile.
    return cached.properties;
}

// Surrounding blanks are ignored. Merging left one entry per name, so the first hit is the only
// one. A null object has an empty list and finds nothing.
std::optional<Property> FindProperty(const QObject* object, QStringView name)
{
    const QString wanted = name.trimmed().toString();
    for (const Property& property : Properties(object)) {
        if (SameName(property.name(), wanted))
            return property;
    }
    return std::nullopt;
}

bool BindEvent(QObject* sender, QStringView eventName, QObject* root, const QString& methodName)
{
    const std::optional<Property> property = FindProperty(sender, eventName);
    // An unknown name and a name that belongs to an ordinary property both give false.
    return property && property->kind() == PropertyKind::Event && property->bindEvent(sender, root, methodName);
}

QString EventHandler(const QObject* sender, QStringView eventName)
{
    const std::optional<Property> property = FindProperty(sender, eventName);
    return property && property->kind() == PropertyKind::Event ? property->eventHandler(sender) : QString();
}

} // namespace stream
