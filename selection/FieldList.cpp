/*
 * Keeps the field lines and derives from them the aliases, a type word per alias and an index from
 * alias to line. SetText and SetLines both end in Rebuild, which fills the derived members afresh
 * and then notifies the owner. The lookups only read what Rebuild left, so the lines must not
 * change without it.
 */
#include "selection/FieldList.h"

QString AsciiUpper(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(char16_t(c.unicode() - 'a' + 'A'));
    return result;
}

void TFieldList::SetLines(const QStringList& lines)
{
    lines_ = lines;
    Rebuild();
}

// A line that holds only blanks is not empty, so it stays in the list.
void TFieldList::SetText(const QString& text)
{
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    SetLines(normalized.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
}

QString TFieldList::Text() const
{
    QString text;
    for (const QString& line : lines_)
        text += line + QLatin1String("\r\n");
    return text;
}

void TFieldList::Rebuild()
{
    aliases_.clear();
    types_.clear();
    lineOfName_.clear();
    typeOfAlias_.clear();
    for (int i = 0; i < lines_.size(); ++i) {
        const QString& line = lines_[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // The reference lookup uses the name as written; the box and the types trim it.
        const QString name = line.left(eq).toCaseFolded();
        // With a repeated name the first line wins, so a later duplicate does not change the
        // reference.
        if (!lineOfName_.contains(name))
            lineOfName_.insert(name, i);
        const QString alias = line.left(eq).trimmed();
        if (alias.isEmpty())
            continue;
        aliases_.append(alias);
        // In "Kunde=KUNDEN.NAME Char" the rest has its first blank at 11, which gives "CHAR";
        // without a blank the type is empty.
        const QString rest = line.mid(eq + 1).trimmed();
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        const QString type = blank < 0 ? QString() : AsciiUpper(rest.mid(blank + 1).trimmed());
        types_.setValue(alias, type);
    }
    for (const QString& line : types_.lines()) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        typeOfAlias_.insert(line.left(eq).toCaseFolded(), line.mid(eq + 1));
    }
    // Comes last, so that the listener finds the new aliases and types complete. A listener that
    // replaces the lines enters Rebuild again from here.
    if (OnChanged.call)
        OnChanged.call();
}

QString TFieldList::FieldReference(const QString& alias) const
{
    const auto it = lineOfName_.constFind(alias.toCaseFolded());
    if (it == lineOfName_.cend())
        return alias;
    const QString& line = lines_[it.value()];
    const QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1);
    const qsizetype blank = value.indexOf(QLatin1Char(' '));
    return blank < 0 ? value : value.left(blank);
}

QString TFieldList::TypeLetter(const QString& alias) const
{
    const QString type = TypeWord(alias);
    return type.isEmpty() ? QString() : type.left(1);
}

QStringList TFieldList::Tables() const
{
    QStringList tables;
    for (const QString& alias : aliases_) {
        const QString reference = FieldReference(alias);
        const qsizetype dot = reference.indexOf(QLatin1Char('.'));
        // No dot gives -1 and a leading dot gives 0; neither names a table.
        if (dot <= 0)
            continue;
        const QString table = reference.left(dot);
        // KUNDEN and kunden count as one table, in the spelling met first.
        if (!tables.contains(table, Qt::CaseInsensitive))
            tables << table;
    }
    return tables;
}

QString TFieldList::SingleTable() const
{
    const QStringList tables = Tables();
    return tables.size() == 1 ? tables.first() : QString();
}
