/*
 * Reads an SQL condition back into the editor's tree of conditions. ReadSqlCondition runs two
 * stages: Parser cuts the text into tokens and builds an Expr tree by recursive descent, then
 * TreeBuilder turns that tree into TReadCondition nodes, where siblings are alternatives (OR) and
 * children are further terms (AND). Expressions keep their bracket counts and text positions,
 * because the second stage needs them to recognise the editor's own spellings and to point at a
 * part it cannot read. Both stages give up by throwing ESqlConditionUnreadable through refuse, so
 * a caller gets the whole condition or none of it.
 */
#include "selection/SqlConditionReader.h"

#include "selection/ConditionLabels.h"
#include "selection/ConditionWords.h"
#include "selection/SelectionWords.h"

#include "platform/fbclient/SqlLexer.h"
#include "platform/fbclient/SqlText.h"

#include "basis/TextIds.h"

#include <QByteArray>
#include <QHash>

#include <cstring>

#include <algorithm>
#include <optional>

using fb::detail::TokenKind;

QString TReadCondition::Label() const
{
    // The negation word stands before the alias and the operator word behind it; the value is not
    // part of the label.
    const QString negation = negatesNode ? QLatin1String(NodeNegationWord) + QLatin1Char(' ') : QString();
    return negation + QuoteAlias(alias) + QLatin1Char(' ') + word;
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
    NotOverSeveral,
    NotBeforeMore,
    BareNullTest,
    EndExpected,
    DateBetween,
};

QString reasonText(Reason reason)
{
    // The switch has no default, so a compiler can warn when a Reason is added without its text.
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
    case Reason::NotOverSeveral: return TextById(QStringLiteral("NOT nur vor einer Bedingung mit ihren UND-Bedingungen"), QStringLiteral("selektion_2466"));
    case Reason::NotBeforeMore: return TextById(QStringLiteral("NOT (…) nur als letzte von mehreren UND-Bedingungen"), QStringLiteral("selektion_2472"));
    case Reason::BareNullTest: return TextById(QStringLiteral("is Null nur mit dem Vergleich mit dem leeren Wert"), QStringLiteral("selektion_2467"));
    case Reason::EndExpected: return TextById(QStringLiteral("Ende der Bedingung erwartet"), QStringLiteral("selektion_2468"));
    case Reason::DateBetween: return TextById(QStringLiteral("BETWEEN mit einem ganzen Tag als Ende: als >= und < schreiben"), QStringLiteral("selektion_2470"));
    }
    return {};
}

// The part as the message shows it: in quotes, at most 40 characters, on one line.
QString partText(const QString& sql, int begin, int end)
{
    // At the end of the text there is nothing to quote, for instance when a value is missing
    // there, so the place is named in words.
    if (begin >= sql.size())
        return TextById(QStringLiteral("Ende der Bedingung"), QStringLiteral("selektion_2469"));
    constexpr int kShown = 40;
    QString part = sql.mid(begin, std::min(end - begin, kShown));
    for (QChar& c : part)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    // The mark shows that the part goes on: 41 characters appear as the first 40 and the mark.
    if (end - begin > kShown)
        part += QStringLiteral("…");
    return QLatin1Char('"') + part + QLatin1Char('"');
}

[[noreturn]] void refuse(const QString& sql, int begin, int end, Reason reason)
{
    // The message counts characters from 1, the exception carries the position from 0 together
    // with the length. A refusal at the first character says 1 and carries 0; at the end of the
    // text the length is 0.
    const QString message = TextByIdArgs(QStringLiteral("Die SQL-Bedingung ist ab Zeichen %1 nicht lesbar: %2 (%3)."),
                                         QStringLiteral("selektion_2450"),
                                         {QString::number(begin + 1), partText(sql, begin, end), reasonText(reason)});
    throw ESqlConditionUnreadable(message, QStringLiteral("selektion_2450"), begin, std::max(0, end - begin));
}

// ------------------------------------------------------------------ syntax tree

struct Value {
    QString text; // decoded
    // Tells '5' from 5. Text and date fields insist on quotes, number fields take either.
    bool quoted = false;
    int begin = 0;
    int end = 0;
};

// One mention of a field in the text. For Upper(F) begin and end cover the whole call, so that a
// refusal shows it complete.
struct FieldUse {
    QString alias;
    ValueKind kind = ValueKind::Text; // how the field's values are written
    bool upper = false;
    int begin = 0;
    int end = 0;
};

// Null tests, ranges and lists have no negated kind of their own: the parser puts a Not node round
// them, whether NOT stood before the field or behind it.
enum class ExprKind { Or, And, Not, Compare, IsNull, Between, In };

// The operators a comparison can have besides the symbols (=, <>, ...).
inline const QString kLike = QStringLiteral("LIKE");
inline const QString kContaining = QStringLiteral("CONTAINING");
inline const QString kStarting = QStringLiteral("STARTING WITH");

// One node of the syntax tree; kind decides which of the members are filled. begin and end include
// the brackets written round the expression.
struct Expr {
    ExprKind kind = ExprKind::Compare;
    int begin = 0;
    int end = 0;
    std::vector<Expr> items; // Or, And: the operands; Not: the one negated
    FieldUse field;          // Compare, IsNull
    QString op;              // Compare: a symbol as written, or kLike, kContaining, kStarting
    Value value;             // Compare
    std::vector<Value> values; // Between: the two bounds; In: the list
    // ((A)) gives 2. The brackets of Upper(), of an IN list and of a joined literal are not
    // counted.
    int brackets = 0;        // bracket pairs written round it
    // Not: its operand's closing bracket is followed by a blank of its own, as the
    // editor writes the negated words (enthält_nicht ...), unlike NICHT round a node.
    bool spacedAfter = false;
};

Expr made(ExprKind kind, int begin, int end)
{
    Expr e;
    e.kind = kind;
    e.begin = begin;
    e.end = end;
    return e;
}

// ------------------------------------------------------------------ tokens

struct Tok {
    TokenKind kind;
    int begin;
    int end;
    QString upper; // Word: upper case
    // The end token has the kind Symbol too, so a test for a symbol must look at this flag as
    // well.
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
        // Two symbols are joined when they touch, both are operator characters and the first is
        // still one character long. "<>" becomes one token, "< >" stays two, and "||=" gives "||"
        // and "=", since a joined token takes no third character.
        if (t.kind == TokenKind::Symbol && !toks.empty() && toks.back().kind == TokenKind::Symbol
            && toks.back().end == t.begin && toks.back().end - toks.back().begin == 1 && isOperatorSymbol(sql[t.begin])
            && isOperatorSymbol(sql[toks.back().begin])) {
            toks.back().end = t.end;
            continue;
        }
        toks.push_back({t.kind, t.begin, t.end, t.kind == TokenKind::Word ? t.upper : QString()});
    }
    const int n = static_cast<int>(sql.size());
    // It lies at the text's size with length 0. peek and take rely on it: the list has at least
    // this token, and looking further ahead ends here.
    toks.push_back({TokenKind::Symbol, n, n, QString(), true});
    return toks;
}

bool allDigits(const QString& word)
{
    if (word.isEmpty())
        return false;
    // Compared with the ASCII digits, because QChar::isDigit also accepts the digits of other
    // scripts.
    for (const QChar c : word)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// ------------------------------------------------------------------ parser

class Parser {
public:
    // Tokens are cut and fields indexed before any parsing. The SQL text is held by reference and
    // must outlive the parser; the field list is not kept.
    Parser(const QString& sql, const TFieldList& fields) : sql_(sql), toks_(tokensOf(sql)) { indexFields(fields); }

    bool Empty() const { return toks_.front().atEnd; }

    Expr Condition()
    {
        Expr e = parseOr();
        // parseOr stops at the first token that cannot continue the expression. Without this test
        // a surplus ")" and whatever follows it would be dropped silently.
        if (!peek().atEnd)
            refuseAt(peek(), Reason::EndExpected);
        return e;
    }

private:
    // Looking past the end gives the end token, so callers can peek several tokens ahead without a
    // test of their own.
    const Tok& peek(size_t ahead = 0) const { return toks_[std::min(at_ + ahead, toks_.size() - 1)]; }
    // At the end it keeps returning the end token. The reference points into toks_, which does not
    // change after construction, so callers may go on using a token they have already taken.
    const Tok& take() { return toks_[std::min(at_++, toks_.size() - 1)]; }
    bool isWord(const Tok& t, const char* upper) const { return t.kind == TokenKind::Word && t.upper == QLatin1String(upper); }
    bool isSymbol(const Tok& t, const char* text) const
    {
        // Compared with the characters of the source, since Tok keeps a text of its own for words
        // only.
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
        // For a function call the part shown reaches through its opening bracket. peek(1) is the
        // token behind t here, because the branch above demands that t is the current one.
        const int end = reason == Reason::FunctionCall ? peek(1).end : t.end;
        refuse(sql_, t.begin, end, reason);
    }

    struct KnownField {
        QString alias;
        ValueKind kind;
    };

    void indexFields(const TFieldList& fields)
    {
        // When two aliases stand for the same reference, the first in the list is kept and the
        // condition is read back under that name.
        for (const QString& alias : fields.Aliases()) {
            const QString reference = fields.FieldReference(alias).toUpper();
            if (!fieldOfReference_.contains(reference))
                fieldOfReference_.insert(reference, {alias, SqlValueKind(fields.TypeLetter(alias))});
        }
        singleTable_ = fields.SingleTable().toUpper();
    }

    // "or" joins "and" terms, which join primaries: SQL's precedence.
    Expr parseOr() { return parseJoined("OR", ExprKind::Or, &Parser::parseAnd); }
    Expr parseAnd() { return parseJoined("AND", ExprKind::And, &Parser::parsePrimary); }

    // operand parses the next tighter level. A single operand is returned as it is, so an Or or
    // And node has at least two items, and "A and B and C" becomes one node with three items, not
    // nested pairs. TreeBuilder counts on this flat form.
    Expr parseJoined(const char* word, ExprKind kind, Expr (Parser::*operand)())
    {
        Expr first = (this->*operand)();
        if (!isWord(peek(), word))
            return first;
        Expr joined = made(kind, first.begin, first.end);
        joined.items.push_back(std::move(first));
        while (isWord(peek(), word)) {
            take();
            joined.items.push_back((this->*operand)());
        }
        joined.end = joined.items.back().end;
        return joined;
    }

    // Counts brackets and NOTs for as long as they are open, so that deeply nested text ends in a
    // refusal and does not exhaust the call stack. The destructor takes the count back on every
    // way out of the block. A refusal in the constructor leaves it raised, which has no effect
    // because the parse ends there.
    class Nesting {
    public:
        Nesting(Parser& parser, const Tok& at) : parser_(parser)
        {
            if (++parser_.depth_ > kMaxReadBracketDepth)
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
            Expr negated = made(ExprKind::Not, t.begin, t.end);
            // NOT binds to the next primary alone: "NOT A and B" is (NOT A) and B. A further NOT
            // is read by the same call and nests.
            negated.items.push_back(parsePrimary());
            negated.end = negated.items.back().end;
            // Must be asked now, while the current token is still the one right behind the
            // operand.
            negated.spacedAfter = ownBlankAfter(negated.end);
            return negated;
        }
        if (t.kind == TokenKind::Open) {
            take();
            Nesting nesting(*this, t);
            Expr inner = parseOr();
            if (peek().kind != TokenKind::Close)
                refuseAt(peek(), Reason::NoClosingBracket);
            // Brackets make no node of their own: the inner expression takes over their positions
            // and counts them. The later stage therefore looks at the same kind of node with or
            // without brackets and can still tell the spellings apart.
            inner.begin = t.begin;
            inner.end = take().end;
            ++inner.brackets;
            return inner;
        }
        return parseComparison();
    }

    // Whether more blanks follow `end` than the next word needs: " or" and " and"
    // bring one of their own, a closing bracket or the end none.
    bool ownBlankAfter(int end) const
    {
        const Tok& next = peek();
        int gap = 0;
        for (int i = end; i < next.begin && sql_[i].isSpace(); ++i)
            ++gap;
        // "NOT (A)  or B" has a gap of 2, more than the 1 that " or" brings, so one blank is its
        // own; "NOT (A) or B" has none. Before a closing bracket or at the end a single blank is
        // enough.
        return gap > ((isWord(next, "OR") || isWord(next, "AND")) ? 1 : 0);
    }

    Expr parseComparison()
    {
        // The end is not known yet; each branch below, or the method it calls, sets it after the
        // last token of the comparison.
        Expr e = made(ExprKind::Compare, peek().begin, 0);
        e.field = parseField();
        const Tok& t = peek();
        if (t.kind == TokenKind::Symbol && !t.atEnd && SqlText::IsComparisonOperator(textOf(t))) {
            take();
            e.op = textOf(t);
            e.value = parseValue();
            e.end = e.value.end;
            return e;
        }
        if (isWord(t, "IS"))
            return parseNullTest(std::move(e));
        const bool negated = isWord(t, "NOT");
        if (negated)
            take();
        // Behind a NOT only the word predicates are possible here: "F NOT = V" is refused with
        // NoComparison.
        parsePredicate(e);
        if (!negated)
            return e;
        // "F NOT LIKE V" gets the tree that "NOT F LIKE V" has, a Not round a node without
        // brackets. TreeBuilder::negation takes the negated word for both.
        Expr outer = made(ExprKind::Not, e.begin, e.end);
        outer.items.push_back(std::move(e));
        return outer;
    }

    // LIKE, CONTAINING, STARTING [WITH] with their value; BETWEEN with its two, IN with
    // its list.
    void parsePredicate(Expr& e)
    {
        const Tok& t = peek();
        if (isWord(t, "LIKE") || isWord(t, "CONTAINING")) {
            // The constant is stored, not the spelling in the text, so that "like" and "LIKE"
            // compare equal in TreeBuilder.
            e.op = t.upper == kLike ? kLike : kContaining;
            take();
        } else if (isWord(t, "STARTING")) {
            take();
            // The word WITH may be left out; op is the same either way.
            if (isWord(peek(), "WITH"))
                take();
            e.op = kStarting;
        } else if (isWord(t, "BETWEEN")) {
            take();
            e.kind = ExprKind::Between;
            e.values.push_back(parseValue());
            // This AND belongs to BETWEEN and is taken here, before parseAnd can see it: "F
            // between 1 and 2 and G = 3" has two terms, not three.
            if (!isWord(peek(), "AND"))
                refuseAt(peek(), Reason::NoValue);
            take();
            e.values.push_back(parseValue());
            e.end = e.values.back().end;
            return;
        } else if (isWord(t, "IN") && peek(1).kind == TokenKind::Open) {
            take();
            take();
            e.kind = ExprKind::In;
            for (;;) {
                // At least one value is needed: for "F in ()" parseValue meets the closing bracket
                // and refuses.
                e.values.push_back(parseValue());
                if (peek().kind == TokenKind::Comma) {
                    take();
                    continue;
                }
                if (peek().kind != TokenKind::Close)
                    refuseAt(peek(), Reason::NoClosingBracket);
                e.end = take().end;
                return;
            }
        } else {
            refuseAt(t, Reason::NoComparison);
        }
        e.value = parseValue();
        e.end = e.value.end;
    }

    // "F IS NOT NULL" becomes a Not round the null test, the same shape as "NOT F IS NULL". The
    // expression comes by value so that it can be moved into the outer node.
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
        Expr outer = made(ExprKind::Not, e.begin, e.end);
        outer.items.push_back(std::move(e));
        return outer;
    }

    FieldUse parseField()
    {
        const Tok& t = peek();
        // UPPER counts as the function only with a bracket behind it, so a field of that name can
        // still be read. The inside must be a plain reference; a second function call in it is
        // refused by parseReference.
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
        // Numbers are words to the lexer as well, hence the test of the first character. A bracket
        // behind the word means a function call, and AND or OR at this place means that an operand
        // is missing.
        if (t.kind != TokenKind::Word || !fb::detail::IsWordStart(sql_[t.begin]) || peek(1).kind == TokenKind::Open
            || isWord(t, "AND") || isWord(t, "OR"))
            refuseAt(t, Reason::Expected);
        take();
        QString reference = t.upper;
        int end = t.end;
        if (isSymbol(peek(), ".") && peek(1).kind == TokenKind::Word) {
            take();
            // The reference is put together from the words, so blanks round the point make no
            // difference to the lookup.
            reference += QLatin1Char('.') + peek().upper;
            end = take().end;
        }
        // The reference is first looked up as written. A bare NAME that is not found is tried
        // again behind the single table, for example as KUNDEN.NAME; without a single table it
        // stays unknown.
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
        // Whatever is neither a literal nor a bracket ends up here, so parseNumber also issues the
        // refusal when there is no value at all.
        return parseNumber();
    }

    bool literalClosed(const Tok& t) const
    {
        bool closed = false;
        // Given a pointer, decodeLiteral reports an open literal through it and does not refuse,
        // which lets refuseAt ask while it is still choosing its reason.
        decodeLiteral(t, &closed);
        return closed;
    }

    QString decodeLiteral(const Tok& t, bool* closed = nullptr) const
    {
        const QChar quote = sql_[t.begin];
        // The rest of the token behind the opening quote, closing quote included. For 'abc' this
        // is abc' with the quote in last place, so the text is returned without the character loop
        // below.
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
            // Two quotes stand for one character: 'it''s' gives it's. The index skips the second,
            // which would otherwise be taken for the closing quote.
            if (i + 1 < t.end && sql_[i + 1] == quote) {
                text += quote;
                ++i;
                continue;
            }
            if (closed)
                *closed = true;
            return text; // the closing quote ends the token
        }
        // No single quote ended the loop, as in 'abc or in 'abc'', where the last two quotes form
        // a pair.
        if (!closed)
            refuse(sql_, t.begin, t.end, Reason::OpenLiteral);
        return text;
    }

    // ("a" || ASCII_CHAR(13) || "b"): a value with control characters as the editor
    // writes it.
    Value parseJoinedLiteral()
    {
        const Tok& open = take();
        // The value counts as quoted although it is put together from pieces, so that text and
        // date fields accept it. One literal in brackets, ('a'), is read by the same loop.
        Value v{QString(), true, open.begin, 0};
        for (;;) {
            const Tok& t = peek();
            if (t.kind == TokenKind::Literal) {
                v.text += decodeLiteral(t);
                take();
            } else if (isWord(t, "ASCII_CHAR") && peek(1).kind == TokenKind::Open && peek(2).kind == TokenKind::Word
                       && allDigits(peek(2).upper) && peek(3).kind == TokenKind::Close && peek(2).upper.toInt() <= 255) {
                // The number is the code of the character: ASCII_CHAR(13) adds a carriage return
                // to the text.
                v.text += QChar(char16_t(peek(2).upper.toInt()));
                // The word, the opening bracket, the number and the closing bracket, which were
                // all checked above.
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
        // end moves on with each piece taken, and a piece belongs to the number only when it
        // starts exactly there. "-1.5" is taken in four pieces; for "- 1" the reading stops after
        // the sign.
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
        // Every piece above is optional, so the text may be empty, a lone sign or a lone point.
        // IsNumber decides whether it is a number.
        if (!SqlText::IsNumber(text)) {
            // Back to the first token, so that refuseAt judges what really stands there: a word
            // with a bracket behind it is then reported as a function call, and not just as a
            // missing value.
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

// A word of the operator and condition vocabularies in its default spelling, which
// ConditionToSql recognises; made once.
const QString& defaultWord(const char* word)
{
    // The keys are the UTF-8 bytes of the vocabularies, so the words passed in must be spelled
    // exactly as in the tables, umlauts and case included.
    static const QHash<QByteArray, QString> words = [] {
        QHash<QByteArray, QString> all;
        for (const OperatorInfo& op : OperatorVocabulary())
            all.insert(QByteArray(op.word), QString::fromUtf8(op.word));
        int count = 0;
        const ListWordInfo* list = ListWords(count);
        for (int i = 0; i < count; ++i)
            all.insert(QByteArray(list[i].word), QString::fromUtf8(list[i].word));
        return all;
    }();
    static const QString none;
    // fromRawData wraps the caller's characters without a copy, which is enough for a lookup that
    // ends here. A word in neither vocabulary gives a reference to the empty string.
    const auto found = words.constFind(QByteArray::fromRawData(word, qsizetype(std::strlen(word))));
    return found == words.cend() ? none : *found;
}

bool isPatternOperator(const QString& op) { return op == kLike || op == kStarting || op == kContaining; }

// The comparisons that a relative date in the Wert of a date field turns into a day.
bool takesRelativeDate(const QString& op)
{
    // An operator spelled another way, such as !=, is not in this list and gives false.
    for (const char* word : {"=", "<>", ">", "<", ">=", "<="})
        if (op == QLatin1String(word))
            return true;
    return false;
}

// Turns the syntax tree into condition nodes. count_ runs through the whole conversion, so nodes
// that arise by multiplying out count against the limit too; a builder therefore serves one text.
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
        // The whole expression is tried as one condition before it is split, because an empty test
        // is written as an "or" and a date range as an "and". Splitting first would tear these
        // into separate nodes.
        if (std::optional<TReadCondition> one = condition(e, 0)) {
            out.push_back(std::move(*one));
            return;
        }
        switch (e.kind) {
        case ExprKind::Or:
            // The operands add their nodes to the same list: "A or B and C" gives the siblings A
            // and B, with C as the child of B.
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
            refuse(sql_, e.begin, e.end, Reason::NotOverSeveral);
        }
    }

    // t1 and t2 and ... tn: t1 is a condition and the rest its children. A bracketed
    // "and" at the head is flattened; a bracketed "or" at the head is multiplied out
    // over the rest. NICHT holds its node's whole subtree, so a term read as NICHT goes
    // behind the others ("and" is commutative); only the last one can keep it.
    void addChain(std::vector<const Expr*> terms, std::vector<TReadCondition>& out)
    {
        // The list that receives the next node: at first the caller's, then the children of the
        // node placed last. The pointer stays valid because a list gets no further node once the
        // walk has gone down into its last one.
        std::vector<TReadCondition>* target = &out;
        size_t movedBack = 0;
        for (size_t i = 0; i < terms.size(); ++i) {
            const Expr& head = *terms[i];
            // Remembered because a term that is moved back will be read, and counted, a second
            // time at its new place.
            const int counted = count_;
            std::optional<TReadCondition> one = condition(head, 0);
            if (!one) {
                if (head.kind != ExprKind::And && head.kind != ExprKind::Or)
                    refuse(sql_, head.begin, head.end, Reason::NotOverSeveral);
                // A combination at the head takes the remaining terms with it. "(A or B) and C"
                // becomes the chains A, C and B, C, two siblings that each have a child C; "(A and
                // B) and C" becomes the one chain A, B, C.
                const std::vector<const Expr*> rest(terms.begin() + std::ptrdiff_t(i) + 1, terms.end());
                if (head.kind == ExprKind::And)
                    addChain(joined(head, rest), *target);
                else
                    for (const Expr& alternative : head.items)
                        addChain(joined(alternative, rest), *target);
                return;
            }
            if (i + 1 < terms.size() && one->negatesNode) {
                // Counts the terms moved since a node was last placed. Once it reaches the number
                // of terms left, all of them are NICHT and none can stand first. With two such
                // terms the first move gives 1, the second 2, and the chain is refused; without
                // the count the loop would rotate forever.
                if (++movedBack >= terms.size() - i)
                    refuse(sql_, head.begin, head.end, Reason::NotBeforeMore);
                // Puts the head behind the rest and keeps the order of the others: NOT X, B, C
                // becomes B, C, NOT X.
                std::rotate(terms.begin() + std::ptrdiff_t(i), terms.begin() + std::ptrdiff_t(i) + 1, terms.end());
                count_ = counted;
                // Stays at the same position, which now holds another term. At i = 0 the unsigned
                // value wraps round and the loop's ++i brings it back to 0.
                --i;
                continue;
            }
            movedBack = 0;
            target->push_back(std::move(*one));
            TReadCondition& node = target->back();
            // The last term goes through addAlternatives, so an "or" there simply becomes several
            // children: "A and (B or C)" is A with the children B and C, and A is not repeated.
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
        // Pointers into the syntax tree, which must stay unchanged while a chain is built. For "(A
        // and B or C) and D" the first alternative gives A, B, D and the second C, D.
        std::vector<const Expr*> terms;
        if (first.kind == ExprKind::And)
            for (const Expr& e : first.items)
                terms.push_back(&e);
        else
            terms.push_back(&first);
        terms.insert(terms.end(), rest.begin(), rest.end());
        return terms;
    }

    // The condition an expression stands for, `taken` of its brackets belonging to a
    // NOT round it; nullopt when it is a combination of several.
    std::optional<TReadCondition> condition(const Expr& e, int taken)
    {
        std::optional<TReadCondition> one = plainCondition(e, e.brackets - taken);
        // Multiplying out can make more nodes than the text has terms: "(A or B) and (C or D)"
        // gives A and B, each with the children C and D, six nodes from four comparisons. The
        // limit stops this growth while the nodes are being made.
        if (one && ++count_ > kMaxReadConditions)
            refuse(sql_, e.begin, e.end, Reason::TooMany);
        return one;
    }

    std::optional<TReadCondition> plainCondition(const Expr& e, int brackets)
    {
        switch (e.kind) {
        case ExprKind::Compare: return comparison(e, false);
        case ExprKind::IsNull: return nullTest(e, false);
        case ExprKind::Between:
        case ExprKind::In: return listCondition(e, false);
        case ExprKind::Or:
            // An "or" is a single condition only in the form of the empty test; any other is split
            // into alternatives by the caller.
            if (isEmptyTest(e))
                return TReadCondition{e.items[0].field.alias, defaultWord("leer"), QString(), {}};
            return std::nullopt;
        // The editor's range has brackets of its own. "F >= L1 and F < L2" without them is left as
        // two conditions, and a pair that belongs to a NOT has already been deducted.
        case ExprKind::And: return brackets > 0 ? dateRange(e, false) : std::nullopt;
        case ExprKind::Not: return negation(e);
        }
        return std::nullopt;
    }

    // NOT (...): the negated word of a comparison, as the editor writes it (the NOT of
    // its template, followed by a blank of its own, or F NOT LIKE ...), else NICHT
    // round the one node with its UND children that the operand gives.
    std::optional<TReadCondition> negation(const Expr& e)
    {
        const Expr& inner = e.items[0];
        // True for "NOT F LIKE V" and "F NOT LIKE V", and for "NOT (F LIKE V) " with the extra
        // blank. Without that blank the result is NICHT round the plain word. The rows found are
        // the same, but the label differs, so the blank keeps the form in which the condition was
        // entered.
        const bool wordsNot = inner.brackets == 0 || (inner.brackets == 1 && e.spacedAfter);
        switch (inner.kind) {
        case ExprKind::Compare:
            if (wordsNot && isPatternOperator(inner.op))
                return comparison(inner, true);
            break;
        case ExprKind::IsNull:
            if (wordsNot)
                return nullTest(inner, true);
            break;
        case ExprKind::Between:
        case ExprKind::In:
            if (wordsNot)
                return listCondition(inner, true);
            break;
        case ExprKind::Or:
            // One pair is what an "or" needs behind NOT anyway. With a second pair the test is
            // read below as "leer" with NICHT round it.
            if (inner.brackets == 1 && isEmptyTest(inner))
                return TReadCondition{inner.items[0].field.alias, defaultWord("nicht_leer"), QString(), {}};
            break;
        case ExprKind::And:
            // One pair belongs to the range and one to the NOT. If the extra blank is missing,
            // condition(inner, 1) below still finds the range, and it gets NICHT instead of the
            // negated word.
            if (inner.brackets == 2 && e.spacedAfter)
                if (std::optional<TReadCondition> range = dateRange(inner, true))
                    return range;
            break;
        case ExprKind::Not: break;
        }
        // NICHT: the operand, less the NOT's own brackets, must give one node.
        std::vector<TReadCondition> nodes;
        if (std::optional<TReadCondition> one = condition(inner, 1)) {
            nodes.push_back(std::move(*one));
        } else if (inner.kind == ExprKind::And) {
            std::vector<const Expr*> terms;
            for (const Expr& item : inner.items)
                terms.push_back(&item);
            // For "NOT (A and B)" the chain gives the one node A with the child B, and negatesNode
            // then covers both.
            addChain(terms, nodes);
        }
        // An "or" as operand leaves the list empty, and "(A or B) and C" fills it with two nodes;
        // neither can carry one NICHT. A node that is negated already, as in NOT NOT, has no place
        // for a second.
        if (nodes.size() != 1 || nodes.front().negatesNode)
            refuse(sql_, e.begin, e.end, Reason::NotOverSeveral);
        nodes.front().negatesNode = true;
        --count_; // counted again as this expression's condition
        return std::move(nodes.front());
    }

    // Only fields whose type has no empty value of its own are tested with is Null alone.
    TReadCondition nullTest(const Expr& e, bool negated) const
    {
        // For a text field "leer" also finds the empty text, so reading a bare null test as "leer"
        // would select more rows than the SQL did.
        if (e.field.kind != ValueKind::Other)
            refuse(sql_, e.begin, e.end, Reason::BareNullTest);
        return {e.field.alias, defaultWord(negated ? "nicht_leer" : "leer"), QString(), {}};
    }

    // ((F is Null) OR (F = empty)) with the empty value of F's type.
    bool isEmptyTest(const Expr& e) const
    {
        // The order counts: the null test comes first and the comparison second.
        if (e.items.size() != 2 || e.items[0].kind != ExprKind::IsNull || e.items[1].kind != ExprKind::Compare)
            return false;
        const Expr& null = e.items[0];
        const Expr& equal = e.items[1];
        // Both halves must mean the same field without Upper(); otherwise the "or" joins two
        // separate conditions.
        if (null.field.upper || equal.field.upper || null.field.alias != equal.field.alias || equal.op != QLatin1String("="))
            return false;
        switch (null.field.kind) {
        case ValueKind::Text: return equal.value.quoted && equal.value.text.isEmpty();
        case ValueKind::Date: return equal.value.quoted && equal.value.text == QLatin1String("30.12.1899");
        // Quotes are not asked for here, so 0 and '0' both count as empty, whereas 0.0 does not.
        case ValueKind::Number: return equal.value.text == QLatin1String("0");
        case ValueKind::Other: return false;
        }
        return false;
    }

    std::optional<TReadCondition> comparison(const Expr& e, bool negated) const
    {
        const bool upper = e.field.upper;
        QString word;
        // Case carries meaning in these words: Upper(F) LIKE gives WIE and F LIKE gives wie. The
        // negated forms are paired in the same way.
        if (e.op == kLike)
            word = defaultWord(upper ? (negated ? "NICHT_WIE" : "WIE") : (negated ? "nicht_wie" : "wie"));
        else if (e.op == kStarting)
            word = defaultWord(upper ? (negated ? "BEGINNT_NICHT" : "BEGINNT") : (negated ? "beginnt_nicht" : "beginnt"));
        else if (e.op == kContaining)
            word = defaultWord(negated ? "enthält_nicht" : "enthält");
        else if (negated)
            return std::nullopt; // NOT (F = V) is NICHT round the node
        else
            word = e.op;
        // No other operator has a word that stands for a comparison in upper case, so reading on
        // would lose the Upper().
        if (upper && e.op != kLike && e.op != kStarting)
            refuse(sql_, e.field.begin, e.field.end, Reason::UpperWord);
        // The pattern operators do not turn a relative date into a day, so a text that reads like
        // one may stay with them.
        const QString value = wertOf(e.field.kind, e.value, takesRelativeDate(e.op));
        // The upper-case words compare the value in upper case too. 'Ab' behind Upper(F) would
        // therefore come back as 'AB' and find other rows.
        if (upper && AsciiUpper(value) != value)
            refuse(sql_, e.value.begin, e.value.end, Reason::UpperValue);
        return TReadCondition{e.field.alias, word, value, {}};
    }

    // F between L1 and L2, F in (L1, ...): the values joined into one Wert that splits
    // back into them.
    TReadCondition listCondition(const Expr& e, bool negated) const
    {
        if (e.field.upper)
            refuse(sql_, e.field.begin, e.field.end, Reason::UpperWord);
        const bool range = e.kind == ExprKind::Between;
        if (range && e.field.kind == ValueKind::Date) {
            // The editor ends a date range with the end of its last day.
            TDateTime day = 0;
            // SQL ends between '01.03.2024' and '05.03.2024' at the start of 5 March, while the
            // editor's range would take in that whole day. The message proposes >= and <, which
            // dateRange can read.
            if (IsWholeDay(e.values[1].text, day))
                refuse(sql_, e.values[1].begin, e.values[1].end, Reason::DateBetween);
        }
        QStringList values;
        // A relative date would be replaced by a day in a range or list as well, so it is refused
        // for each value.
        for (const Value& v : e.values)
            values << wertOf(e.field.kind, v, true);
        const char* word = range ? (negated ? "nicht_zwischen" : "zwischen") : (negated ? "keine_von" : "eine_von");
        return {e.field.alias, defaultWord(word), joinedWert(values, e), {}};
    }

    // (F >= L1 and F < L2) or (F >= L1 and F <= L2): a range of a date field as the
    // editor writes it; nullopt for any other "and" of two comparisons, which then
    // reads as a condition with a child.
    std::optional<TReadCondition> dateRange(const Expr& e, bool negated) const
    {
        if (e.items.size() != 2 || e.items[0].kind != ExprKind::Compare || e.items[1].kind != ExprKind::Compare)
            return std::nullopt;
        const Expr& low = e.items[0];
        const Expr& high = e.items[1];
        // The lower bound must be >= and come first; a pair in the other order is not taken for a
        // range.
        if (low.field.kind != ValueKind::Date || low.field.alias != high.field.alias || low.field.upper
            || high.field.upper || low.op != QLatin1String(">=") || !low.value.quoted || !high.value.quoted)
            return std::nullopt;
        TDateTime day = 0;
        const bool wholeDay = IsWholeDay(high.value.text, day);
        QString end;
        // The upper bound is exclusive: F < '06.03.2024' means up to the end of 5 March, so the
        // range ends with the day before, 05.03.2024.
        if (high.op == QLatin1String("<") && wholeDay) {
            end = DateToStr(day - 1);
            TDateTime before = 0;
            // The day before must be readable again from its written form; if it is not, the two
            // comparisons stay separate conditions.
            if (!IsWholeDay(end, before))
                return std::nullopt;
        } else if (high.op == QLatin1String("<=") && !wholeDay) {
            // An end with a time of day is taken over literally, since <= already includes it.
            end = high.value.text;
        } else {
            // "<=" with a whole day and "<" with a time of day are not forms of the editor's
            // range, and reading them as one would move its end.
            return std::nullopt;
        }
        // The computed end does not stand in the text, so it borrows the position of the upper
        // bound for a possible refusal.
        const QStringList values{wertOf(ValueKind::Date, low.value, true), wertOf(ValueKind::Date, Value{end, true, high.value.begin, high.value.end}, true)};
        return TReadCondition{low.field.alias, defaultWord(negated ? "nicht_zwischen" : "zwischen"), joinedWert(values, e),
                              {}};
    }

    QString joinedWert(const QStringList& values, const Expr& e) const
    {
        const QString wert = JoinValueList(values);
        // Splitting the joined text again proves that nothing was lost. A value that the splitting
        // would cut or change makes the lists differ and is refused here.
        if (SplitValueList(wert) != values)
            refuse(sql_, e.begin, e.end, Reason::ValueType);
        return wert;
    }

    // The Wert that gives this literal: texts and dates only in quotes; for numbers
    // the editor turned the first comma into a point, so a literal that holds a comma
    // had that point before it. A date literal that reads as a relative date would be
    // written as that date's expression.
    QString wertOf(ValueKind kind, const Value& v, bool relativeDates) const
    {
        switch (kind) {
        case ValueKind::Text:
        case ValueKind::Date:
            if (!v.quoted || (kind == ValueKind::Date && relativeDates && ParseRelativeDate(v.text)))
                refuse(sql_, v.begin, v.end, Reason::ValueType);
            return v.text;
        case ValueKind::Number: {
            const qsizetype comma = v.text.indexOf(QLatin1Char(','));
            if (comma < 0)
                return v.text;
            // For '1.5,3' the point before the comma is at index 1, giving the Wert 1,5,3. Turning
            // its first comma into a point yields 1.5,3 again.
            const qsizetype point = v.text.lastIndexOf(QLatin1Char('.'), comma);
            // Without such a point no Wert can lead to this literal, because its first comma would
            // have become a point.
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
    // Empty text is no error: it gives an empty list, that is, no condition.
    if (parser.Empty())
        return {};
    // The syntax tree must live until Alternatives returns, since the chains hold pointers into
    // it.
    const Expr condition = parser.Condition();
    return TreeBuilder(sql).Alternatives(condition);
}
