#pragma once
// SqlText: a piece of SQL condition text that is safe to join with others.
//
// It can only be made from template text written into the program (Keyword), from
// a value turned into a literal that cannot end early (Literal, NumberOrLiteral), or
// from a checked field reference or comparison operator. Plain QString cannot be
// appended to it, so a value read from a file or typed by the user can never change
// what the condition does.
//
// Literals stand in double quotes with every inner double quote doubled: the host's
// connection uses SQL dialect 1, in which double quotes delimit literals.

#include <QString>
#include <QStringView>

#include <QtGlobal>

#include <cstddef>

class SqlText {
public:
    SqlText() = default;

    // Template text: only string literals of the program can be passed.
    template <std::size_t N>
    static SqlText Keyword(const char (&text)[N])
    {
        return SqlText(QString::fromLatin1(text, qsizetype(N - 1)));
    }
    // "value" with every inner double quote doubled. A value holding control
    // characters (below 32, NUL included) becomes ("a" || ASCII_CHAR(13) || "b"), the
    // same value, so the SQL text never holds a line break or a NUL of its own.
    static SqlText Literal(QStringView value);
    // The value bare when it is a number (IsNumber), else as Literal.
    static SqlText NumberOrLiteral(QStringView value);
    // A column name or TABLE.COLUMN whose parts are plain SQL names (a letter, then
    // letters, digits, "_" or "$"); a bare name must not be a word Firebird reserves
    // (NULL, TRUE, USER, CURRENT_USER, ...). Throws Exception for anything else.
    static SqlText FieldReference(QStringView reference);
    // A table or column name, or TABLE.COLUMN, for the parts of a statement that name
    // objects (select list, FROM, GROUP BY). Each part is a plain SQL name that is no
    // reserved word, or a quoted Firebird identifier ("Kunden Ort", inner quotes
    // doubled, 1 to 31 characters, no control characters). Dialect 1 has no quoted
    // identifiers (double quotes delimit texts there): a quoted part is taken only
    // when it names what a plain name names (upper case, no blank) and is written
    // bare. Throws Exception, saying why, for anything else.
    static SqlText Identifier(QStringView name, int sqlDialect);
    static bool IsIdentifier(QStringView name, int sqlDialect);
    // A comparison predicate of Firebird that takes one value: = <> != ^= ~= < > <= >=
    // !< ^< ~< !> ^> ~> LIKE CONTAINING STARTING (words in any case). Throws Exception for
    // anything else, the empty word included.
    static SqlText ComparisonOperator(QStringView word);

    // A table name: a plain SQL name that Firebird does not reserve. Throws Exception
    // for anything else.
    static SqlText TableName(QStringView name);
    // A number of the program (a row limit).
    static SqlText Number(qint64 value) { return SqlText(QString::number(value)); }
    // The condition the host passed for its own query (its current filter), to be
    // counted or checked the way the host runs it. It stays one condition: it is set in
    // brackets, and a text whose brackets or quotes do not pair up, or that holds ";"
    // or a comment outside its literals, is refused with Exception.
    static SqlText HostCondition(QStringView condition);
    // The host's sort list for its own query, with the same checks, without brackets.
    static SqlText HostOrderList(QStringView orderList);

    // Optionally signed digits with an optional point as decimal mark, within what the
    // server reads as a number: a 64-bit integer, or at most 18 digits with a point.
    static bool IsNumber(QStringView value);
    // The same shape, whatever its size.
    static bool LooksLikeNumber(QStringView value);
    static bool IsFieldReference(QStringView reference);
    static bool IsComparisonOperator(QStringView word);

    SqlText& operator+=(const SqlText& other)
    {
        text_ += other.text_;
        return *this;
    }
    friend SqlText operator+(SqlText left, const SqlText& right)
    {
        left += right;
        return left;
    }

    const QString& str() const { return text_; }
    bool isEmpty() const { return text_.isEmpty(); }

private:
    explicit SqlText(QString text) : text_(std::move(text)) {}

    QString text_;
};
