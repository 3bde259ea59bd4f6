#pragma once
// The editor's field list and the alias-to-type map derived from it.
//
// A line reads alias=TABLE.COLUMN TYPE ("Kunde=KUNDEN.NAME Char"). The field box
// shows every line whose part before the first "=" is not empty, trimmed; the type map
// holds for each such alias the type word in upper case (ASCII letters only). Both
// look aliases up without regard to case.

#include "basis/NameValueList.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class TFieldList {
public:
    TFieldList() = default;
    explicit TFieldList(const QStringList& lines) { SetLines(lines); }

    // Replacing the lines rebuilds the aliases and the type map.
    void SetLines(const QStringList& lines);
    // Lines separated by CR LF, CR or LF; empty lines are dropped.
    void SetText(const QString& text);
    void Clear() { SetLines({}); }

    // Called after the lines were replaced. A copy of the list does not take it along:
    // it tells the owner of this list only.
    struct ChangeNotice {
        std::function<void()> call;
        ChangeNotice() = default;
        ChangeNotice(const ChangeNotice&) {}
        ChangeNotice& operator=(const ChangeNotice&) { return *this; }
    };
    ChangeNotice OnChanged;

    const QStringList& Lines() const { return lines_; }
    bool IsEmpty() const { return lines_.isEmpty(); }
    // Every line followed by CR LF.
    QString Text() const;

    // The aliases of the field box, in line order.
    const QStringList& Aliases() const { return aliases_; }
    // FieldTypes: alias=TYPE lines.
    const NameValueList& FieldTypes() const { return types_; }

    // The part before the first blank of the alias's line value; an alias without a
    // line stands for itself.
    QString FieldReference(const QString& alias) const;
    // The upper-case type word; empty when the alias has none.
    QString TypeWord(const QString& alias) const { return typeOfAlias_.value(alias.toCaseFolded()); }
    // The first character of the type word; empty when there is none.
    QString TypeLetter(const QString& alias) const;
    // The tables the fields come from (the part of each reference before its "."),
    // each once, in line order; references without a table add none.
    QStringList Tables() const;
    // The table all fields come from; empty when they name none or several (no join
    // between them is known).
    QString SingleTable() const;

private:
    void Rebuild();

    QStringList lines_;
    QStringList aliases_;
    NameValueList types_;
    // Case-folded line name to the first line that has it, and alias to type word.
    QHash<QString, int> lineOfName_;
    QHash<QString, QString> typeOfAlias_;
};

// ASCII a to z to upper case; every other character, umlauts included, unchanged.
QString AsciiUpper(const QString& text);
