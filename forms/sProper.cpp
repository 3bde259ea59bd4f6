/*
 * Gathers the translatable texts of a form into lines of path, layout text and translation, and
 * writes translations back through the same paths. Collecting walks the properties of the form and
 * its components recursively and builds a path such as "Grid1.Columns[2].Title"; SetPropertyPath
 * takes such a path apart again and converts the value to the kind of the property it ends on.
 * Both directions therefore have to agree on the path syntax, the ".Text" ending of string lists
 * and the "#" form of characters. The layout texts must be collected before a translation is
 * applied, because saving compares the texts on screen with them to tell what is a translation.
 */
#include "forms/sProper.h"

#include "platform/stream/Collection.h"
#include "platform/stream/Components.h"
#include "platform/stream/Property.h"
#include "platform/stream/TextFile.h"

#include "basis/BasisDefs.h"
#include "basis/Codec.h"
#include "basis/MsgBox.h"
#include "basis/TextHelpers.h"
#include "basis/Names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QSignalBlocker>

#include <optional>

namespace {

// Sub-objects that point back up (or round in a circle) must not make the walk endless.
constexpr int kMaxDepth = 16;

// Cuts everything up to the last colon: "ds::DataSet" becomes "DataSet". The lists of properties
// and objects hold names without a namespace.
QString unqualified(const char* className)
{
    const QString name = QString::fromLatin1(className);
    const qsizetype colon = name.lastIndexOf(u':');
    return colon < 0 ? name : name.mid(colon + 1);
}

QString ownClassName(const QObject* object) { return unqualified(object->metaObject()->className()); }

// The object name is part of the paths, so a translated name would make the lines of that object
// impossible to find.
bool isNameProperty(const QString& name)
{
    return SameName(name, QLatin1String("Name"))
           || SameName(name, QLatin1String("objectName"));
}

// The holder is compared by its own class only, the value by its class and all base classes, so an
// entry also covers the classes derived from it.
bool isExcluded(const QObject* holder, const QObject* value)
{
    const QStringList& excluded = ExcludedObjects();
    if (excluded.contains(ownClassName(holder), Qt::CaseInsensitive))
        return true;
    for (const QMetaObject* m = value->metaObject(); m; m = m->superClass()) {
        if (excluded.contains(unqualified(m->className()), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void addLine(QStringList& list, const QString& path, const QString& text)
{
    // Collected lines start with an empty translation. The text is escaped here, so the parts of a
    // line can be compared and joined without further treatment.
    list.append(MakeLanguageLine(path, EscapeLanguageText(text), QString()));
}

QString fieldnameOf(const QObject* item)
{
    const std::optional<stream::Property> property = stream::FindProperty(item, u"Fieldname");
    return property ? property->read(item).toString() : QString();
}

// The first item speaks for the whole collection; an empty collection counts as having no field
// names.
bool hasFieldname(const stream::Collection& collection)
{
    return collection.count() > 0 && stream::FindProperty(collection.item(0), u"Fieldname").has_value();
}

// Declared ahead because collect and the two helpers below call each other.
void collect(QObject* root, QObject* object, const QString& prefix, QStringList& list, QSet<const QObject*>& path);

void collectCollection(QObject* root, stream::Collection& collection, const QString& prefix, QStringList& list,
                       QSet<const QObject*>& path)
{
    // An item is addressed by its Fieldname where it has one, so the path survives a change of the
    // column order; otherwise its position is used. This gives "Columns[KdNr]" or "Columns[2]",
    // and collectionItem understands both.
    const bool named = hasFieldname(collection);
    for (int i = 0; i < collection.count(); ++i) {
        QObject* item = collection.item(i);
        QString name = named ? fieldnameOf(item) : QString();
        if (name.isEmpty())
            name = QString::number(i);
        collect(root, item, prefix + u'[' + name + u']', list, path);
    }
}

void collectProperty(QObject* root, QObject* object, const stream::Property& property, const QString& path,
                     QStringList& list, QSet<const QObject*>& visiting)
{
    const QString name = property.name();
    switch (property.kind()) {
    case stream::PropertyKind::StringList: {
        // String lists count only through the "*" entries of the property list; an entry for one
        // class is not looked at.
        if (!IsTranslatable(object, name, true))
            return;
        // The list becomes one text under ".Text", the ending that setStringList expects on the
        // way back. Lists with nothing but white space give no line.
        const QString text = property.read(object).toStringList().join(QStringLiteral("\r\n"));
        if (!text.trimmed().isEmpty())
            addLine(list, path + QStringLiteral(".Text"), text);
        return;
    }
    case stream::PropertyKind::Object: {
        QObject* value = property.object(object);
        // A reference back to the root would collect the whole form again under a longer path.
        if (!value || value == root)
            return;
        // Components of the root are collected under their own names.
        if (stream::IsComponent(value) && stream::FindComponent(root, value->objectName()) == value)
            return;
        if (isExcluded(object, value))
            return;
        collect(root, value, path, list, visiting);
        return;
    }
    case stream::PropertyKind::Char:
        // A text that could not be set back is no text to translate.
        if (IsTranslatable(object, name) && property.isWritable())
            addLine(list, path, QStringLiteral("#%1").arg(property.read(object).toChar().unicode()));
        return;
    case stream::PropertyKind::Text:
        if (IsTranslatable(object, name) && property.isWritable()) {
            const QString text = property.read(object).toString();
            if (!text.isEmpty())
                addLine(list, path, text);
        }
        return;
    default:
        return; // numbers, enumerations, sets, events: nothing to translate
    }
}

void collect(QObject* root, QObject* object, const QString& prefix, QStringList& list, QSet<const QObject*>& visiting)
{
    // visiting holds the objects on the way from the start to here, not everything seen so far. An
    // object already on the way is a circle, and its size is also the depth, so nesting ends after
    // 16 objects.
    if (!object || visiting.contains(object) || visiting.size() >= kMaxDepth)
        return;
    visiting.insert(object);
    if (auto* collection = qobject_cast<stream::Collection*>(object)) {
        collectCollection(root, *collection, prefix, list, visiting);
    } else {
        const QString head = prefix.isEmpty() ? QString() : prefix + u'.';
        for (const stream::Property& property : stream::Properties(object)) {
            if (isNameProperty(property.name()))
                continue;
            // A collection is walked even when the property itself is not stored, since its items
            // can still carry texts. Other properties that are not stored are left out.
            const bool collectionValued =
                property.kind() == stream::PropertyKind::Object && property.isCollectionValued(object);
            if (!property.isStored(object) && !collectionValued)
                continue;
            collectProperty(root, object, property, head + property.name(), list, visiting);
        }
    }
    // Taken off again on the way back, so an object reached through two properties is collected
    // under both paths.
    visiting.remove(object);
}

// ------------------------------------------------------------------ setting values

bool isEmptyValue(const QVariant& value)
{
    // The number 0 and the value false are not empty; only a null value or an empty string is.
    return value.isNull() || (value.metaType().id() == QMetaType::QString && value.toString().isEmpty());
}

std::optional<qint64> toInteger(const QVariant& value)
{
    // Text is read into an int and so has the int range; other values can use the full 64 bits. An
    // empty result means no number, which keeps it apart from a real 0.
    if (value.metaType().id() == QMetaType::QString) {
        int number = 0;
        if (TryTextToInt(value.toString().trimmed(), number))
            return number;
        return std::nullopt;
    }
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

std::optional<double> toFloat(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        // The default locale has the first word: under a German one "1,5" is 1.5, but "1.234" is
        // 1234, because the dot groups thousands. Only text that the locale rejects gets the
        // second reading.
        const double number = QLocale().toDouble(text, &ok);
        if (ok)
            return number;
        double plain = 0;
        if (TryTextToFloat(text, plain))
            return plain;
        return std::nullopt;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<int> enumKey(const QMetaEnum& meta, const QString& name)
{
    // An optional is returned because 0 can be the value of a key and could not double as "not
    // found".
    for (int i = 0; i < meta.keyCount(); ++i) {
        if (SameName(name, QLatin1String(meta.key(i))))
            return meta.value(i);
    }
    return std::nullopt;
}

std::optional<QVariant> enumerationValue(const stream::Property& property, const QString& text)
{
    const QString name = text.trimmed();
    // A bool has no enumerator to search, so its two names are handled by hand. Digits such as "1"
    // are not accepted for either sort.
    if (property.type().id() == QMetaType::Bool) {
        if (SameName(name, QLatin1String("True")))
            return QVariant(true);
        if (SameName(name, QLatin1String("False")))
            return QVariant(false);
        return std::nullopt;
    }
    if (const std::optional<int> v = enumKey(property.enumerator(), name))
        return QVariant(*v);
    return std::nullopt;
}

QVariant setValue(const stream::Property& property, const QString& text)
{
    // Takes the notation "[a,b]" with or without the brackets. Names with the values 1 and 4 give
    // 1 | 4 = 5, and "[]" gives 0, the empty set.
    QString names = text;
    const qsizetype open = names.indexOf(u'[');
    if (open >= 0)
        names.remove(open, 1);
    const qsizetype close = names.indexOf(u']');
    if (close >= 0)
        names.remove(close, 1);
    const QMetaEnum meta = property.enumerator();
    int bits = 0;
    for (const QString& part : names.split(u',')) {
        // Names that are no values of the set are ignored.
        if (const std::optional<int> v = enumKey(meta, part.trimmed()))
            bits |= *v;
    }
    return QVariant(bits);
}

// The platform's comma text: items separated by commas or blanks, quoted with
// double quotes where they hold either.
QStringList commaTextToList(const QString& text)
{
    // Example: the text a, "b c", gives three items: a, b c and an empty one after the last comma.
    // A blank alone separates too, so "a b" gives two items.
    QStringList items;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (pos < n && text[pos].unicode() > 0 && text[pos].unicode() <= 32)
            ++pos;
    };
    skipBlanks();
    while (pos < n) {
        QString item;
        if (text[pos] == u'"') {
            ++pos;
            while (pos < n) {
                if (text[pos] == u'"') {
                    // A doubled quote inside quotes stands for one quote and does not end the
                    // item. An item whose closing quote is missing runs to the end of the text.
                    if (pos + 1 < n && text[pos + 1] == u'"') {
                        item += u'"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                item += text[pos++];
            }
        } else {
            const qsizetype start = pos;
            while (pos < n && text[pos].unicode() > 32 && text[pos] != u',')
                ++pos;
            item = text.mid(start, pos - start);
        }
        items.append(item);
        skipBlanks();
        if (pos < n && text[pos] == u',') {
            // The loop ends with the text, so the empty item behind a trailing comma has to be
            // added here. For "a,,b" the loop itself adds the empty item in the middle.
            if (pos + 1 == n)
                items.append(QString());
            ++pos;
            skipBlanks();
        }
    }
    return items;
}

bool setStringList(QObject* holder, const stream::Property& property, const QString& component, const QVariant& value)
{
    const QString text = value.toString();
    // Only these two endings are known. The collector writes ".Text"; CommaText is accepted as a
    // second way to give the items.
    if (SameName(component, QLatin1String("CommaText")))
        return property.write(holder, commaTextToList(text));
    if (SameName(component, QLatin1String("Text")))
        return property.write(holder, stream::SplitLines(text));
    return false;
}

bool assignByKind(QObject* root, QObject* object, const stream::Property& property, const QVariant& value)
{
    // The result says whether something was written. Text that does not fit the kind gives false
    // and leaves the property as it was.
    const QString text = value.toString();
    switch (property.kind()) {
    case stream::PropertyKind::Integer: {
        // Names come before digits, so a property with named values takes either. An invalid
        // variant from valueOfInteger means that the number does not fit the property.
        if (property.hasNamedValues()) {
            if (const std::optional<QVariant> named = property.valueOfName(text))
                return property.write(object, *named);
        }
        const std::optional<qint64> number = toInteger(value);
        if (!number)
            return false;
        const QVariant v = property.valueOfInteger(*number);
        return v.isValid() && property.write(object, v);
    }
    case stream::PropertyKind::Char: {
        // "#65" sets "A", the form written by the collector. Because "#" introduces a code, the
        // character "#" itself must be given as "#35".
        if (text.startsWith(u'#'))
            return property.write(object, QChar(char16_t(TextToInt(text.mid(1)))));
        // The added blank makes at(0) valid for an empty text, which therefore sets a blank.
        return property.write(object, (text + u' ').at(0));
    }
    case stream::PropertyKind::Enumeration: {
        const std::optional<QVariant> v = enumerationValue(property, text);
        return v && property.write(object, *v);
    }
    case stream::PropertyKind::Float: {
        const std::optional<double> number = toFloat(value);
        return number && property.write(object, *number);
    }
    case stream::PropertyKind::Text:
        return property.write(object, text);
    case stream::PropertyKind::Set:
        return property.write(object, setValue(property, text));
    case stream::PropertyKind::Object:
    case stream::PropertyKind::StringList:
        // Without more path only "none" can be set.
        if (!isEmptyValue(value))
            return false;
        if (property.kind() == stream::PropertyKind::StringList)
            return property.write(object, QStringList());
        // A null value of the property's own type clears the reference.
        return property.write(object, QVariant(property.type()));
    case stream::PropertyKind::Event:
        return property.bindEvent(object, root, isEmptyValue(value) ? QString() : text.trimmed());
    case stream::PropertyKind::Variant:
        return property.write(object, value);
    case stream::PropertyKind::Other:
        return false;
    }
    return false;
}

bool assign(QObject* root, QObject* object, const stream::Property& property, const QVariant& value)
{
    // A data-aware edit must not report a change that only a translation made.
    std::optional<QSignalBlocker> quiet;
    // Exactly this class is meant; derived classes keep their signals. The blocker lives until the
    // function returns, so signals are let through again after the write.
    if (ownClassName(object) == QLatin1String("TsEdit"))
        quiet.emplace(object);
    return assignByKind(root, object, property, value);
}

QObject* collectionItem(const stream::Collection& collection, QString component)
{
    // takeComponent has cut at the opening bracket, so the component arrives as "2]" or "KdNr]".
    const qsizetype close = component.indexOf(u']');
    if (close >= 0)
        component = component.left(close);
    component = component.trimmed();
    bool isNumber = false;
    int index = component.toInt(&isNumber);
    // toInt gives 0 for text that is no number, which would wrongly match the first item; -1
    // matches none.
    if (!isNumber)
        index = -1;
    const bool named = hasFieldname(collection);
    for (int i = 0; i < collection.count(); ++i) {
        QObject* item = collection.item(i);
        // Field name and position are tested item by item, and the first hit in collection order
        // wins.
        if ((named && SameName(fieldnameOf(item), component)) || i == index)
            return item;
    }
    return nullptr;
}

QString takeComponent(QString& path)
{
    // Cuts off the part before the first dot or opening bracket and leaves the remainder in path.
    // "Grid1.Columns[2].Title" yields "Grid1", "Columns", "2]" and "Title" in turn; after the last
    // part path is empty, which is how the walk knows that it is at the end.
    const qsizetype dot = path.indexOf(u'.');
    const qsizetype bracket = path.indexOf(u'[');
    qsizetype cut = dot;
    if (cut < 0 || (bracket >= 0 && bracket < cut))
        cut = bracket;
    QString component;
    if (cut < 0) {
        component = path;
        path.clear();
    } else {
        component = path.left(cut);
        path = path.mid(cut + 1);
    }
    return component.trimmed();
}

QString settingOf(const char* name)
{
    // Before BasisDefs exists, a setting reads as empty.
    return BasisDefs ? BasisDefs->GetValue(QString::fromLatin1(name)) : QString();
}

} // namespace

// ------------------------------------------------------------------ lists

const QStringList& TranslatableProperties()
{
    // Each entry is a class and a property joined by a dot; "*" stands for any class.
    // IsTranslatable relies on the dot being there.
    static const QStringList list = QStringLiteral(
        "*.Caption,*.Hint,*.Hints,*.Text,*.Items,*.Lines,*.Tabs,*.Title,TCommonDialog.Filter,*.PRINTERMENU,"
        "*.TitleCaptions,*.RunCaption,*.StopCaption,*.Strings,*.Cells,TStatusBar.SimpleText").split(u',');
    return list;
}

const QStringList& ExcludedObjects()
{
    static const QStringList list = QStringLiteral("ActiveControl,DataSource,Dataset").split(u',');
    return list;
}

bool IsTranslatable(const QObject* object, const QString& propertyName, bool starOnly)
{
    // A class entry has to match the object's own class, base classes do not count: SimpleText is
    // translatable on a TStatusBar but not on a class derived from it. Without an object only the
    // "*" entries can match.
    const QString className = object ? ownClassName(object) : QString();
    for (const QString& entry : TranslatableProperties()) {
        const qsizetype dot = entry.indexOf(u'.');
        const QString owner = entry.left(dot);
        const QString name = entry.mid(dot + 1);
        if (!SameName(name, propertyName))
            continue;
        if (owner == QLatin1String("*"))
            return true;
        if (!starOnly && SameName(owner, className))
            return true;
    }
    return false;
}

// ------------------------------------------------------------------ lines

QString EscapeLanguageText(const QString& text)
{
    // Keeps a text on one line and inside its field: an unescaped field mark would shift the
    // translation into the wrong place. Backslashes are doubled so that the text C:\new does not
    // come back with a line break before "ew".
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            // A pair of carriage return and line feed is one break and must not become two.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QStringLiteral("\\n");
        } else if (c == u'\n') {
            // A lone line break would split the file line in two.
            out += QStringLiteral("\\n");
        } else if (c == u'\t') {
            out += QStringLiteral("\\t");
        } else if (c == FieldMark) {
            out += QStringLiteral("\\x");
        } else if (c == u'\\') {
            out += QStringLiteral("\\\\");
        } else {
            out += c;
        }
    }
    return out;
}

QString UnescapeLanguageText(const QString& text)
{
    // Reverses EscapeLanguageText, except that a line break comes back as carriage return plus
    // line feed, whichever form it had before.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        // A backslash at the very end has no partner and stays as it is.
        if (c != u'\\' || next.isNull()) {
            out += c;
            continue;
        }
        // A backslash before any other character stays, as files written
        // before backslashes were doubled have it.
        if (next == u'n')
            out += QStringLiteral("\r\n");
        else if (next == u't')
            out += u'\t';
        else if (next == u'x')
            out += FieldMark;
        else if (next == u'\\')
            out += u'\\';
        else {
            // Only the backslash is copied; the character after it goes through the loop as usual,
            // so C:\Daten remains unchanged.
            out += c;
            continue;
        }
        // Skips the second character of the pair, which would otherwise appear in the text as
        // well.
        ++i;
    }
    return out;
}

QString LinePath(const QString& line) { return TextBefore(line, FieldMark); }

// The fields count from 0: path, layout text, translation. The text is returned still escaped.
QString LineLayoutText(const QString& line) { return TextBefore(FieldAt(line, 1, FieldMark, false), RecordMark); }

QString LineTranslation(const QString& line) { return TextBefore(FieldAt(line, 2, FieldMark, false), RecordMark); }

// Both texts must be escaped already, since nothing is escaped here.
QString MakeLanguageLine(const QString& path, const QString& layoutText, const QString& translation)
{
    return path + FieldMark + layoutText + FieldMark + translation + RecordMark;
}

// ------------------------------------------------------------------ collect, set, merge

void CollectTexts(QObject* root, QObject* object, const QString& prefix, QStringList& list)
{
    // Each call starts with an empty set, so the depth limit counts from the given object. Lines
    // are appended; what the list already holds stays.
    QSet<const QObject*> visiting;
    collect(root, object, prefix, list, visiting);
}

// Follows the path from root one component at a time and writes the value at its last part. The
// result is true only when a value was written, and without force nothing is.
bool SetPropertyPath(QObject* root, const QString& path, const QVariant& value, bool force)
{
    if (!root)
        return false;
    // Texts arrive escaped as they stand in the line and are restored here, once for all kinds.
    // Other variants pass unchanged.
    const QVariant v =
        value.metaType().id() == QMetaType::QString ? QVariant(UnescapeLanguageText(value.toString())) : value;
    QString rest = path;
    QObject* current = root;
    std::optional<stream::Property> stringList; // set when the walk stands on a string list of current
    while (!rest.isEmpty()) {
        const QString component = takeComponent(rest);
        if (stringList)
            return force && setStringList(current, *stringList, component, v);
        // Inside a collection the component is an item's field name or position, so it must be
        // handled before the search for a property.
        if (auto* collection = qobject_cast<stream::Collection*>(current)) {
            current = collectionItem(*collection, component);
            if (!current)
                return false;
            continue;
        }
        const std::optional<stream::Property> property = stream::FindProperty(current, component);
        // Properties go first, so a component with the same name as a property of the current
        // object is not reached through this path.
        if (!property) {
            QObject* owned = stream::FindComponent(current, component);
            if (!owned)
                return false;
            current = owned;
            continue;
        }
        const bool more = !rest.isEmpty();
        if (more && property->kind() == stream::PropertyKind::Object) {
            current = property->object(current);
            if (!current)
                return false;
            continue;
        }
        if (more && property->kind() == stream::PropertyKind::StringList) {
            // "Text" and "CommaText" are no properties of their own. The list is remembered while
            // current stays on its holder, and the next component decides how the text is split.
            stringList = property;
            continue;
        }
        // More path after a plain value resolves to nothing.
        if (more || !force)
            return false;
        return assign(root, current, *property, v);
    }
    // The path was empty or ended on a component or an item, which has no value to set.
    return false;
}

// Brings the collected lines into an existing list. The layout text is always taken from the new
// line, while the old translation stays unless a new one is given: an old line with Save and
// Speichern meeting a new one with Store and no translation becomes Store and Speichern. Old lines
// that were not collected are kept.
void MergeTexts(QStringList& existing, const QStringList& collected)
{
    for (const QString& line : collected) {
        const QString path = LinePath(line);
        const QString translation = LineTranslation(line);
        bool found = false;
        for (QString& old : existing) {
            if (!SameName(LinePath(old), path))
                continue;
            found = true;
            old = MakeLanguageLine(LinePath(old), LineLayoutText(line),
                                   translation.trimmed().isEmpty() ? LineTranslation(old) : translation);
        }
        if (!found)
            existing.append(line);
    }
}

// ------------------------------------------------------------------ files

void CollectFormTexts(QObject* form, QStringList& list)
{
    // The form's own texts have no prefix ("Caption"), those of its components start with the
    // component's name ("Button1.Caption"). A component without a name could not be found again by
    // a path and is left out.
    CollectTexts(form, form, QString(), list);
    for (QObject* component : stream::Components(form)) {
        if (!component->objectName().isEmpty())
            CollectTexts(form, component, component->objectName(), list);
    }
}

QString LanguageFileName(const QString& sourceFile, const QString& className)
{
    QString base = className;
    QString extension = QStringLiteral(".txt");
    const QFileInfo source(sourceFile);
    // An existing source file gives the name and the extension: "Orders.frm" with the language
    // "en" leads to "Sprachen/Orders.en.frm" below ExePath. Otherwise the class name is used with
    // ".txt".
    if (!sourceFile.isEmpty() && source.isFile()) {
        base = source.completeBaseName();
        extension = source.suffix().isEmpty() ? QString() : u'.' + source.suffix();
    }
    const QString name = base + u'.' + settingOf("Sprache") + extension;
    return QDir(settingOf("ExePath")).filePath(QStringLiteral("Sprachen/") + name);
}

QStringList ReadLanguageFile(const QString& fileName)
{
    QStringList lines = stream::SplitLines(stream::ReadAnsiTextFile(fileName));
    // Blank lines hold no path and would otherwise be carried along when the list is merged and
    // written again.
    lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    return lines;
}

void WriteLanguageFile(const QString& fileName, const QStringList& lines)
{
    stream::WriteAnsiTextFile(fileName, stream::JoinLinesCrLf(lines));
}

int ApplyLanguageLines(QObject* root, const QStringList& lines)
{
    int set = 0;
    for (const QString& line : lines) {
        // An empty translation leaves the layout's text in place. A path that leads nowhere is not
        // counted and does not stop the remaining lines.
        const QString translation = LineTranslation(line);
        if (!translation.isEmpty() && SetPropertyPath(root, LinePath(line), translation, true))
            ++set;
    }
    return set;
}

void LoadFormLanguage(QObject* form, QStringList& layoutTexts, const QString& maskName, const QString& formClassName)
{
    if (settingOf("CanLoadSprache") == QLatin1String("0"))
        return;
    // Collected before any translation, so these are the layout's own texts.
    if (layoutTexts.isEmpty())
        CollectFormTexts(form, layoutTexts);
    // Checked after the collecting, so the layout texts are known for a later save even when no
    // language is set.
    if (settingOf("Sprache").isEmpty())
        return;
    const QString fileName = LanguageFileName(maskName, formClassName);
    if (QFileInfo(fileName).isFile())
        ApplyLanguageLines(form, ReadLanguageFile(fileName));
}

void SaveLanguageTexts(QStringList collected, const QStringList& layoutTexts, const QString& fileName, bool ask,
                       bool merge, const QString& questionId)
{
    // A text changed on screen becomes the translation of its layout text.
    for (const QString& layoutLine : layoutTexts) {
        const QString path = LinePath(layoutLine);
        const QString layoutText = LineLayoutText(layoutLine);
        for (QString& line : collected) {
            // Both texts are in escaped form and can be compared directly. With the layout text
            // Save and Speichern on screen, the line becomes Save with the translation Speichern;
            // equal texts leave the translation empty.
            if (SameName(LinePath(line), path) && LineLayoutText(line) != layoutText)
                line = MakeLanguageLine(LinePath(line), layoutText, LineLayoutText(line));
        }
    }
    auto mergeIntoFile = [&] {
        QStringList existing = ReadLanguageFile(fileName);
        MergeTexts(existing, collected);
        WriteLanguageFile(fileName, existing);
    };
    // A new file is written without a question. For an existing one merge is tested before ask, so
    // the question appears only when merge is off. Writing without a merge replaces the whole
    // file, including lines whose paths were not collected.
    if (!QFileInfo::exists(fileName)) {
        WriteLanguageFile(fileName, collected);
    } else if (merge) {
        mergeIntoFile();
    } else if (ask) {
        const int answer = MsgBox(QStringLiteral("?JN"), QStringLiteral("Fremdsprachen speichern"),
                                  QStringLiteral("Möchten Sie die Sprachdatei '%s' aktualisieren ?"), questionId,
                                  {fileName}, 0);
        if (answer == mrYes)
            mergeIntoFile();
        else
            WriteLanguageFile(fileName, collected);
    } else {
        WriteLanguageFile(fileName, collected);
    }
}

void SaveFormLanguage(QObject* form, const QStringList& layoutTexts, const QString& fileName, bool ask, bool merge)
{
    // Collects what the form shows now. layoutTexts should be the list filled by LoadFormLanguage;
    // if it is empty, the shown texts are saved as layout texts with no translation.
    QStringList collected;
    CollectFormTexts(form, collected);
    SaveLanguageTexts(std::move(collected), layoutTexts, fileName, ask, merge, QStringLiteral("sForm_310"));
}
