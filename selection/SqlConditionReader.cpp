#include "selection/SqlConditionReader.h"

#include "selection/ConditionLabels.h"
#include "selection/SelectionWords.h"

#include "platform/fbclient/SqlLexer.h"
#include "platform/fbclient/SqlText.h"

#include "basis/TextIds.h"

#include <QByteArray>
#include <QHash>

#include <cstring>

#include <optional>

using fb::detail::TokenKind;

QString TReadCondition::Label() const
{
    return QuoteAlias(alias) + QLatin1Char(' ') + word;
}

namespace {

// ------------------------------------------------------------------ refusals

// The reasons a part is not read; each names what the reader met or missed.
enum class Reason {
    Expected,      // a field, NOT or a bracket
    UnknownField,
    FunctionCall,
    Subquery,
    Comment,
    Parameter,
    NoComparison,
    NoValue,
    NoClosingBracket,
    OpenLiteral,
    ValueType,
    UpperWord,
    UpperValue,
    TooDeep,
    TooMany,
    NotBeforeWord,
    BareNullTest,
    EndExpected,
    RangeOrList,
};

QString reasonText(Reason reason)
{
    switch (reason) {
    case Reason::Expected: return TextById(QStringLiteral("Feld, NOT oder Klammer erwartet"), QStringLiteral("selektion_2451"));
    case Reason::UnknownField: return TextById(QStringLiteral("das Feld steht nicht in der Feldliste"), QStringLiteral("selektion_2452"));
    case Reason::FunctionCall: return TextById(QStringLiteral("ein Funktionsaufruf"), QStringLiteral("selektion_2453"));
    case Reason::Subquery: return TextById(QStringLiteral("eine Unterabfrage"), QStringLiteral("selektion_2454"));
    case Reason::Comment: return TextById(QStringLiteral("ein Kommentar"), QStringLiteral("selektion_2455"));
    case Reason::Parameter: return TextById(QStringLiteral("ein Parameter"), QStringLiteral("selektion_2456"));
    case Reason::NoComparison: return TextById(QStringLiteral("Vergleich erwartet"), QStringLiteral("selektion_2457"));
    case Reason::NoValue: return TextById(QStringLiteral("Wert erwartet"), QStringLiteral("selektion_2458"));
    case Reason::NoClosingBracket: return TextById(QStringLiteral("schließende Klammer fehlt"), QStringLiteral("selektion_2459"));
    case Reason::OpenLiteral: return TextById(QStringLiteral("Text nicht abgeschlossen"), QStringLiteral("selektion_2460"));
    case Reason::ValueType: return TextById(QStringLiteral("der Wert passt nicht zum Typ des Feldes"), QStringLiteral("selektion_2461"));
    case Reason::UpperWord: return TextById(QStringLiteral("Upper() nur mit BEGINNT und WIE"), QStringLiteral("selektion_2462"));
    case Reason::UpperValue: return TextById(QStringLiteral("der Wert ist nicht in Großbuchstaben"), QStringLiteral("selektion_2463"));
    case Reason::TooDeep: return TextById(QStringLiteral("zu tief verschachtelt"), QStringLiteral("selektion_2464"));
    case Reason::TooMany: return TextById(QStringLiteral("ergibt zu viele Bedingungen"), QStringLiteral("selektion_2465"));
    case Reason::NotBeforeWord: return TextById(QStringLiteral("NOT nur vor beginnt, enthält, wie und leer"), QStringLiteral("selektion_2466"));
    case Reason::BareNullTest: return TextById(QStringLiteral("is Null nur mit dem Vergleich mit dem leeren Wert"), QStringLiteral("selektion_2467"));
    case Reason::EndExpected: return TextById(QStringLiteral("Ende der Bedingung erwartet"), QStringLiteral("selektion_2468"));
    case Reason::RangeOrList: return TextById(QStringLiteral("BETWEEN und IN sind nicht lesbar"), QStringLiteral("selektion_2470"));
    }
    return {};
}

// The part as the message shows it: in quotes, at most 40 characters, on one line.
QString partText(const QString& sql, int begin, int end)
{
    if (begin >= sql.size())
        return TextById(QStringLiteral("Ende der Bedingung"), QStringLiteral("selektion_2469"));
    constexpr int shown = 40;
    QString part = sql.mid(begin, std::min(end - begin, shown));
    for (QChar& c : part)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    if (end - begin > shown)
        part += QStringLiteral("…");
    return QLatin1Char('"') + part + QLatin1Char('"');
}

[[noreturn]] void refuse(const QString& sql, int begin, int end, Reason reason)
{
    const QString message = TextByIdArgs(QStringLiteral("Die SQL-Bedingung ist ab Zeichen %1 nicht lesbar: %2 (%3)."),
                                         QStringLiteral("selektion_2450"),
                                         {QString::number(begin + 1), partText(sql, begin, end), reasonText(reason)});
    throw ESqlConditionUnreadable(message, QStringLiteral("selektion_2450"), begin, std::max(0, end - begin));
}

// ------------------------------------------------------------------ syntax tree

struct Value {
    QString text; // decoded
    bool quoted = false;
    int begin = 0;
    int end = 0;
};

struct FieldUse {
    QString alias;
    ValueKind kind = ValueKind::Text; // how the field's values are written
    bool upper = false;
    int begin = 0;
    int end = 0;
};

enum class ExprKind { Or, And, Not, Compare, IsNull };

// The operators a comparison can have besides the symbols (=, <>, ...).
inline const QString kLike = QStringLiteral("LIKE");
inline const QString kContaining = QStringLiteral("CONTAINING");
inline const QString kStarting = QStringLiteral("STARTING WITH");

struct Expr {
    ExprKind kind = ExprKind::Compare;
    int begin = 0;
    int end = 0;
    std::vector<Expr> items; // Or, And: the operands; Not: the one negated
    FieldUse field;          // Compare, IsNull
    QString op;              // Compare: a symbol as written, or kLike, kContaining, kStarting
    Value value;             // Compare
};

// ------------------------------------------------------------------ tokens

struct Tok {
    TokenKind kind;
    int begin;
    int end;
    QString upper; // Word: upper case
    bool atEnd = false;
};

bool isOperatorSymbol(QChar c)
{
    return c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')
           || c == QLatin1Char('^') || c == QLatin1Char('~') || c == QLatin1Char('|');
}

// The lexer's tokens, with adjacent operator characters joined ("<>", ">=", "||"), and
// an end token at the text's end.
std::vector<Tok> tokensOf(const QString& sql)
{
    const std::vector<fb::detail::Token> tokens = fb::detail::Tokenize(sql);
    std::vector<Tok> toks;
    toks.reserve(tokens.size() + 1);
    for (const fb::detail::Token& t : tokens) {
        if (t.kind == TokenKind::Symbol && !toks.empty() && toks.back().kind == TokenKind::Symbol
            && toks.back().end == t.begin && toks.back().end - toks.back().begin == 1 && isOperatorSymbol(sql[t.begin])
            && isOperatorSymbol(sql[toks.back().begin])) {
            toks.back().end = t.end;
            continue;
        }
        toks.push_back({t.kind, t.begin, t.end, t.kind == TokenKind::Word ? t.upper : QString()});
    }
    const int n = static_cast<int>(sql.size());
    toks.push_back({TokenKind::Symbol, n, n, QString(), true});
    return toks;
}

bool allDigits(const QString& word)
{
    if (word.isEmpty())
        return false;
    for (const QChar c : word)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// ------------------------------------------------------------------ parser

class Parser {
public:
    Parser(const QString& sql, const TFieldList& fields) : sql_(sql), toks_(tokensOf(sql)) { indexFields(fields); }

    bool Empty() const { return toks_.front().atEnd; }

    Expr Condition()
    {
        Expr e = parseOr();
        if (!peek().atEnd)
            refuseAt(peek(), Reason::EndExpected);
        return e;
    }

private:
    const Tok& peek(size_t ahead = 0) const { return toks_[std::min(at_ + ahead, toks_.size() - 1)]; }
    const Tok& take() { return toks_[std::min(at_++, toks_.size() - 1)]; }
    bool isWord(const Tok& t, const char* upper) const { return t.kind == TokenKind::Word && t.upper == QLatin1String(upper); }
    bool isSymbol(const Tok& t, const char* text) const
    {
        return !t.atEnd && t.kind == TokenKind::Symbol && QStringView(sql_).mid(t.begin, t.end - t.begin) == QLatin1String(text);
    }
    QString textOf(const Tok& t) const { return sql_.mid(t.begin, t.end - t.begin); }

    // What a token is decides the reason more than what was expected of it.
    [[noreturn]] void refuseAt(const Tok& t, Reason expected) const
    {
        Reason reason = expected;
        if (t.kind == TokenKind::Comment)
            reason = Reason::Comment;
        else if (t.kind == TokenKind::Param || t.kind == TokenKind::Marker)
            reason = Reason::Parameter;
        else if (t.kind == TokenKind::Literal && !literalClosed(t))
            reason = Reason::OpenLiteral;
        else if (t.kind == TokenKind::Word && (t.upper == QLatin1String("SELECT") || t.upper == QLatin1String("EXISTS")
                                               || t.upper == QLatin1String("SINGULAR")))
            reason = Reason::Subquery;
        else if (t.kind == TokenKind::Word && peek(1).kind == TokenKind::Open && &t == &peek())
            reason = Reason::FunctionCall;
        const int end = reason == Reason::FunctionCall ? peek(1).end : t.end;
        refuse(sql_, t.begin, end, reason);
    }

    struct KnownField {
        QString alias;
        ValueKind kind;
    };

    void indexFields(const TFieldList& fields)
    {
        for (const QString& alias : fields.Aliases()) {
            const QString reference = fields.FieldReference(alias).toUpper();
            if (!fieldOfReference_.contains(reference))
                fieldOfReference_.insert(reference, {alias, SqlValueKind(fields.TypeLetter(alias))});
        }
        singleTable_ = fields.SingleTable().toUpper();
    }

    Expr parseOr()
    {
        Expr first = parseAnd();
        if (!isWord(peek(), "OR"))
            return first;
        Expr any{ExprKind::Or, first.begin, first.end, {}, {}, {}, {}};
        any.items.push_back(std::move(first));
        while (isWord(peek(), "OR")) {
            take();
            any.items.push_back(parseAnd());
        }
        any.end = any.items.back().end;
        return any;
    }

    Expr parseAnd()
    {
        Expr first = parsePrimary();
        if (!isWord(peek(), "AND"))
            return first;
        Expr all{ExprKind::And, first.begin, first.end, {}, {}, {}, {}};
        all.items.push_back(std::move(first));
        while (isWord(peek(), "AND")) {
            take();
            all.items.push_back(parsePrimary());
        }
        all.end = all.items.back().end;
        return all;
    }

    class Nesting {
    public:
        Nesting(Parser& parser, const Tok& at) : parser_(parser)
        {
            if (++parser_.depth_ > MaxReadBracketDepth)
                refuse(parser_.sql_, at.begin, at.end, Reason::TooDeep);
        }
        ~Nesting() { --parser_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& parser_;
    };

    Expr parsePrimary()
    {
        const Tok& t = peek();
        if (isWord(t, "NOT")) {
            take();
            Nesting nesting(*this, t);
            Expr negated{ExprKind::Not, t.begin, t.end, {}, {}, {}, {}};
            negated.items.push_back(parsePrimary());
            negated.end = negated.items.back().end;
            return negated;
        }
        if (t.kind == TokenKind::Open) {
            take();
            Nesting nesting(*this, t);
            Expr inner = parseOr();
            if (peek().kind != TokenKind::Close)
                refuseAt(peek(), Reason::NoClosingBracket);
            inner.begin = t.begin;
            inner.end = take().end;
            return inner;
        }
        return parseComparison();
    }

    Expr parseComparison()
    {
        Expr e{ExprKind::Compare, peek().begin, 0, {}, parseField(), {}, {}};
        const Tok& t = peek();
        if (t.kind == TokenKind::Symbol && !t.atEnd && SqlText::IsComparisonOperator(textOf(t))) {
            take();
            e.op = textOf(t);
        } else if (isWord(t, "IS")) {
            return parseNullTest(std::move(e));
        } else if (isWord(t, "NOT")) {
            take();
            Expr negated{ExprKind::Not, e.begin, 0, {}, {}, {}, {}};
            if (!takePatternWord(e))
                refuseAt(peek(), Reason::NoComparison);
            e.value = parseValue();
            e.end = e.value.end;
            negated.end = e.end;
            negated.items.push_back(std::move(e));
            return negated;
        } else if (!takePatternWord(e)) {
            refuseAt(t, Reason::NoComparison);
        }
        e.value = parseValue();
        e.end = e.value.end;
        return e;
    }

    // LIKE, CONTAINING, STARTING [WITH]; BETWEEN and IN are refused here.
    bool takePatternWord(Expr& e)
    {
        const Tok& t = peek();
        if (isWord(t, "LIKE") || isWord(t, "CONTAINING")) {
            e.op = t.upper == kLike ? kLike : kContaining;
            take();
            return true;
        }
        if (isWord(t, "STARTING")) {
            take();
            if (isWord(peek(), "WITH"))
                take();
            e.op = kStarting;
            return true;
        }
        if (isWord(t, "BETWEEN") || isWord(t, "IN"))
            refuse(sql_, t.begin, t.end, Reason::RangeOrList);
        return false;
    }

    Expr parseNullTest(Expr e)
    {
        take(); // IS
        const bool negated = isWord(peek(), "NOT");
        if (negated)
            take();
        if (!isWord(peek(), "NULL"))
            refuseAt(peek(), Reason::NoComparison);
        e.kind = ExprKind::IsNull;
        e.end = take().end;
        if (!negated)
            return e;
        Expr outer{ExprKind::Not, e.begin, e.end, {}, {}, {}, {}};
        outer.items.push_back(std::move(e));
        return outer;
    }

    FieldUse parseField()
    {
        const Tok& t = peek();
        if (isWord(t, "UPPER") && peek(1).kind == TokenKind::Open) {
            take();
            take();
            FieldUse field = parseReference();
            if (peek().kind != TokenKind::Close)
                refuseAt(peek(), Reason::NoClosingBracket);
            field.upper = true;
            field.begin = t.begin;
            field.end = take().end;
            return field;
        }
        return parseReference();
    }

    FieldUse parseReference()
    {
        const Tok& t = peek();
        if (t.kind != TokenKind::Word || !fb::detail::IsWordStart(sql_[t.begin]) || peek(1).kind == TokenKind::Open
            || isWord(t, "AND") || isWord(t, "OR"))
            refuseAt(t, Reason::Expected);
        take();
        QString reference = t.upper;
        int end = t.end;
        if (isSymbol(peek(), ".") && peek(1).kind == TokenKind::Word) {
            take();
            reference += QLatin1Char('.') + peek().upper;
            end = take().end;
        }
        auto known = fieldOfReference_.constFind(reference);
        if (known == fieldOfReference_.cend() && !reference.contains(QLatin1Char('.')) && !singleTable_.isEmpty())
            known = fieldOfReference_.constFind(singleTable_ + QLatin1Char('.') + reference);
        if (known == fieldOfReference_.cend())
            refuse(sql_, t.begin, end, Reason::UnknownField);
        return {known->alias, known->kind, false, t.begin, end};
    }

    Value parseValue()
    {
        const Tok& t = peek();
        if (t.kind == TokenKind::Literal) {
            Value v{decodeLiteral(t), true, t.begin, t.end};
            take();
            return v;
        }
        if (t.kind == TokenKind::Open)
            return parseJoinedLiteral();
        return parseNumber();
    }

    bool literalClosed(const Tok& t) const
    {
        bool closed = false;
        decodeLiteral(t, &closed);
        return closed;
    }

    QString decodeLiteral(const Tok& t, bool* closed = nullptr) const
    {
        const QChar quote = sql_[t.begin];
        const QStringView inner = QStringView(sql_).mid(t.begin + 1, t.end - t.begin - 1);
        if (!inner.isEmpty() && inner.indexOf(quote) == inner.size() - 1) { // no doubled quote inside
            if (closed)
                *closed = true;
            return inner.chopped(1).toString();
        }
        QString text;
        for (int i = t.begin + 1; i < t.end; ++i) {
            if (sql_[i] != quote) {
                text += sql_[i];
                continue;
            }
            if (i + 1 < t.end && sql_[i + 1] == quote) {
                text += quote;
                ++i;
                continue;
            }
            if (closed)
                *closed = true;
            return text; // the closing quote ends the token
        }
        if (!closed)
            refuse(sql_, t.begin, t.end, Reason::OpenLiteral);
        return text;
    }

    // ("a" || ASCII_CHAR(13) || "b"): a value with control characters as the editor
    // writes it.
    Value parseJoinedLiteral()
    {
        const Tok& open = take();
        Value v{QString(), true, open.begin, 0};
        for (;;) {
            const Tok& t = peek();
            if (t.kind == TokenKind::Literal) {
                v.text += decodeLiteral(t);
                take();
            } else if (isWord(t, "ASCII_CHAR") && peek(1).kind == TokenKind::Open && peek(2).kind == TokenKind::Word
                       && allDigits(peek(2).upper) && peek(3).kind == TokenKind::Close && peek(2).upper.toInt() <= 255) {
                v.text += QChar(char16_t(peek(2).upper.toInt()));
                at_ += 4;
            } else {
                refuseAt(t, Reason::NoValue);
            }
            if (isSymbol(peek(), "||")) {
                take();
                continue;
            }
            if (peek().kind != TokenKind::Close)
                refuseAt(peek(), Reason::NoClosingBracket);
            v.end = take().end;
            return v;
        }
    }

    // [+|-] digits [. digits] or [+|-] . digits, written without blanks.
    Value parseNumber()
    {
        const size_t start = at_;
        const int begin = peek().begin;
        int end = begin;
        auto adjacent = [&](const Tok& t) { return !t.atEnd && t.begin == end; };
        if (isSymbol(peek(), "+") || isSymbol(peek(), "-"))
            end = take().end;
        if (adjacent(peek()) && peek().kind == TokenKind::Word && allDigits(peek().upper))
            end = take().end;
        if (adjacent(peek()) && isSymbol(peek(), ".")) {
            end = take().end;
            if (adjacent(peek()) && peek().kind == TokenKind::Word && allDigits(peek().upper))
                end = take().end;
        }
        const QString text = sql_.mid(begin, end - begin);
        if (!SqlText::IsNumber(text)) {
            at_ = start;
            refuseAt(peek(), Reason::NoValue);
        }
        return {text, false, begin, end};
    }

    const QString& sql_;
    std::vector<Tok> toks_;
    size_t at_ = 0;
    int depth_ = 0;
    QHash<QString, KnownField> fieldOfReference_; // upper-case reference to the first alias
    QString singleTable_;
};

// ------------------------------------------------------------------ syntax tree to conditions

// A word of the operator vocabulary in its default spelling, which ConditionToSql
// recognises; made once.
const QString& defaultWord(const char* word)
{
    static const QHash<QByteArray, QString> words = [] {
        QHash<QByteArray, QString> all;
        for (const OperatorInfo& op : OperatorVocabulary())
            all.insert(QByteArray(op.word), QString::fromUtf8(op.word));
        return all;
    }();
    static const QString none;
    const auto found = words.constFind(QByteArray::fromRawData(word, qsizetype(std::strlen(word))));
    return found == words.cend() ? none : *found;
}

class TreeBuilder {
public:
    explicit TreeBuilder(const QString& sql) : sql_(sql) {}

    std::vector<TReadCondition> Alternatives(const Expr& e)
    {
        std::vector<TReadCondition> out;
        addAlternatives(e, out);
        return out;
    }

private:
    void addAlternatives(const Expr& e, std::vector<TReadCondition>& out)
    {
        if (std::optional<TReadCondition> one = condition(e)) {
            out.push_back(std::move(*one));
            return;
        }
        switch (e.kind) {
        case ExprKind::Or:
            for (const Expr& item : e.items)
                addAlternatives(item, out);
            return;
        case ExprKind::And: {
            std::vector<const Expr*> terms;
            for (const Expr& item : e.items)
                terms.push_back(&item);
            addChain(terms, out);
            return;
        }
        default:
            refuse(sql_, e.begin, e.end, Reason::NotBeforeWord);
        }
    }

    // t1 and t2 and ... tn: t1 is a condition and the rest its children. A bracketed
    // "and" at the head is flattened; a bracketed "or" at the head is multiplied out
    // over the rest.
    void addChain(const std::vector<const Expr*>& terms, std::vector<TReadCondition>& out)
    {
        std::vector<TReadCondition>* target = &out;
        for (size_t i = 0; i < terms.size(); ++i) {
            const Expr& head = *terms[i];
            std::optional<TReadCondition> one = condition(head);
            if (!one) {
                if (head.kind != ExprKind::And && head.kind != ExprKind::Or)
                    refuse(sql_, head.begin, head.end, Reason::NotBeforeWord);
                const std::vector<const Expr*> rest(terms.begin() + std::ptrdiff_t(i) + 1, terms.end());
                if (head.kind == ExprKind::And)
                    addChain(joined(head, rest), *target);
                else
                    for (const Expr& alternative : head.items)
                        addChain(joined(alternative, rest), *target);
                return;
            }
            target->push_back(std::move(*one));
            TReadCondition& node = target->back();
            if (i + 2 == terms.size()) {
                addAlternatives(*terms[i + 1], node.children);
                return;
            }
            target = &node.children;
        }
    }

    // The terms of an expression (its operands when it is an "and") before the rest.
    static std::vector<const Expr*> joined(const Expr& first, const std::vector<const Expr*>& rest)
    {
        std::vector<const Expr*> terms;
        if (first.kind == ExprKind::And)
            for (const Expr& e : first.items)
                terms.push_back(&e);
        else
            terms.push_back(&first);
        terms.insert(terms.end(), rest.begin(), rest.end());
        return terms;
    }

    // The condition an expression stands for; nullopt when it is a combination.
    std::optional<TReadCondition> condition(const Expr& e)
    {
        std::optional<TReadCondition> one = plainCondition(e);
        if (one && ++count_ > MaxReadConditions)
            refuse(sql_, e.begin, e.end, Reason::TooMany);
        return one;
    }

    std::optional<TReadCondition> plainCondition(const Expr& e)
    {
        switch (e.kind) {
        case ExprKind::Compare: return comparison(e, false);
        case ExprKind::IsNull: return nullTest(e, false);
        case ExprKind::Or:
            if (isEmptyTest(e))
                return TReadCondition{e.items[0].field.alias, defaultWord("leer"), QString(), {}};
            return std::nullopt;
        case ExprKind::Not: {
            const Expr& inner = e.items[0];
            if (inner.kind == ExprKind::Compare)
                return comparison(inner, true);
            if (inner.kind == ExprKind::IsNull)
                return nullTest(inner, true);
            if (inner.kind == ExprKind::Or && isEmptyTest(inner))
                return TReadCondition{inner.items[0].field.alias, defaultWord("nicht_leer"), QString(), {}};
            return std::nullopt;
        }
        case ExprKind::And: return std::nullopt;
        }
        return std::nullopt;
    }

    // Only fields whose type has no empty value of its own are tested with is Null alone.
    TReadCondition nullTest(const Expr& e, bool negated) const
    {
        if (e.field.kind != ValueKind::Other)
            refuse(sql_, e.begin, e.end, Reason::BareNullTest);
        return {e.field.alias, defaultWord(negated ? "nicht_leer" : "leer"), QString(), {}};
    }

    // ((F is Null) OR (F = empty)) with the empty value of F's type.
    bool isEmptyTest(const Expr& e) const
    {
        if (e.items.size() != 2 || e.items[0].kind != ExprKind::IsNull || e.items[1].kind != ExprKind::Compare)
            return false;
        const Expr& null = e.items[0];
        const Expr& equal = e.items[1];
        if (null.field.upper || equal.field.upper || null.field.alias != equal.field.alias || equal.op != QLatin1String("="))
            return false;
        switch (null.field.kind) {
        case ValueKind::Text: return equal.value.quoted && equal.value.text.isEmpty();
        case ValueKind::Date: return equal.value.quoted && equal.value.text == QLatin1String("30.12.1899");
        case ValueKind::Number: return equal.value.text == QLatin1String("0");
        case ValueKind::Other: return false;
        }
        return false;
    }

    std::optional<TReadCondition> comparison(const Expr& e, bool negated) const
    {
        const bool upper = e.field.upper;
        QString word;
        if (e.op == kLike)
            word = defaultWord(upper ? (negated ? "NICHT_WIE" : "WIE") : (negated ? "nicht_wie" : "wie"));
        else if (e.op == kStarting)
            word = defaultWord(upper ? (negated ? "BEGINNT_NICHT" : "BEGINNT") : (negated ? "beginnt_nicht" : "beginnt"));
        else if (e.op == kContaining)
            word = defaultWord(negated ? "enthält_nicht" : "enthält");
        else if (negated)
            return std::nullopt; // NOT (F = V) is no word of the tree
        else
            word = e.op;
        if (upper && e.op != kLike && e.op != kStarting)
            refuse(sql_, e.field.begin, e.field.end, Reason::UpperWord);
        const QString value = wertOf(e.field.kind, e.value);
        if (upper && AsciiUpper(value) != value)
            refuse(sql_, e.value.begin, e.value.end, Reason::UpperValue);
        return TReadCondition{e.field.alias, word, value, {}};
    }

    // The Wert that gives this literal: texts and dates only in quotes; for numbers
    // the editor turned the first comma into a point, so a literal that holds a comma
    // had that point before it.
    QString wertOf(ValueKind kind, const Value& v) const
    {
        switch (kind) {
        case ValueKind::Text:
        case ValueKind::Date:
            if (!v.quoted)
                refuse(sql_, v.begin, v.end, Reason::ValueType);
            return v.text;
        case ValueKind::Number: {
            const qsizetype comma = v.text.indexOf(QLatin1Char(','));
            if (comma < 0)
                return v.text;
            const qsizetype point = v.text.lastIndexOf(QLatin1Char('.'), comma);
            if (point < 0)
                refuse(sql_, v.begin, v.end, Reason::ValueType);
            QString wert = v.text;
            wert[point] = QLatin1Char(',');
            return wert;
        }
        case ValueKind::Other: return v.text;
        }
        return v.text;
    }

    const QString& sql_;
    int count_ = 0;
};

} // namespace

std::vector<TReadCondition> ReadSqlCondition(const QString& sql, const TFieldList& fields)
{
    Parser parser(sql, fields);
    if (parser.Empty())
        return {};
    const Expr condition = parser.Condition();
    return TreeBuilder(sql).Alternatives(condition);
}
