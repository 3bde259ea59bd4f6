/*
 * Reads the text form of component files into a tree of objects, properties and values, and
 * translates those values to and from what Qt properties hold. A scanner hands a recursive-descent
 * parser one token at a time, and ParseStream returns the tree with each value typed only by how
 * it was written. ConvertValue then fits one value to one property, choosing the rule by the
 * property's kind, and FormatValue goes the other way and writes text in the same syntax. Syntax
 * errors throw with a line number, while a value that does not suit its property gives an empty
 * optional. Nothing is kept between calls.
 */
#include "platform/stream/ValueText.h"

#include "platform/stream/ComponentStream.h"

#include "basis/Codec.h"
#include "basis/Color.h"
#include "basis/widgets/QtColor.h"
#include "basis/Names.h"
#include "basis/TextIds.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QKeySequence>
#include <QLocale>
#include <QMargins>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QSizePolicy>

#include <climits>
#include <cmath>

namespace stream {

// ================================================================== parser

namespace {

// The type decides which field counts: text for Ident and String, integer for Integer, number for
// Float, bytes for Binary, symbol for Symbol. The line is the one the token starts on, so an error
// in a long token points at its beginning.
struct Token {
    enum class Type { End, Ident, Integer, Float, String, Symbol, Binary };
    Type type = Type::End;
    QString text;
    qint64 integer = 0;
    double number = 0;
    QByteArray bytes;
    QChar symbol;
    int line = 1;
    // Index of the token's first character. parseRoot needs it to look again at a token that was
    // already read past the end of the root object.
    qsizetype start = 0;
};

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
bool isHexDigit(QChar c) { return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'); }

// Turns the text into tokens on demand, moving pos_ forward and never back. The helper for each
// token kind expects pos_ on the token's first character and leaves it just behind the last one.
class Lexer {
public:
    explicit Lexer(const QString& text) : text_(text) {}

    // The first character alone picks the helper, except for a sign, which needs the character
    // after it. At the end of the text the End token comes back again on each further call, so the
    // parser may look at it repeatedly.
    Token next()
    {
        skipBlanks();
        Token token;
        token.line = line_;
        token.start = pos_;
        if (pos_ >= text_.size())
            return token;
        const QChar c = text_[pos_];
        if (isIdentStart(c))
            return ident(token);
        // A sign belongs to a number only when a digit or $ follows directly. In 'a' + 'b' the
        // plus is followed by a blank and becomes a symbol, which parseValue takes as the
        // continuation of a text.
        if (c.isDigit() || c == u'$' || ((c == u'-' || c == u'+') && pos_ + 1 < text_.size()
                                         && (text_[pos_ + 1].isDigit() || text_[pos_ + 1] == u'$')))
            return number(token);
        if (c == u'\'' || c == u'#')
            return string(token);
        if (c == u'{')
            return binary(token);
        // Whatever is left becomes a one-character symbol, known or not. The parser rejects it
        // where it does not fit, and a control character behind the last "end" can still be
        // accepted by parseRoot.
        token.type = Token::Type::Symbol;
        token.symbol = c;
        ++pos_;
        return token;
    }

    // True when nothing but blanks and control characters (a DOS end-of-file
    // mark, padding) follows from position on.
    bool onlyBlanksFrom(qsizetype position) const
    {
        for (qsizetype i = position; i < text_.size(); ++i) {
            const QChar c = text_[i];
            if (!c.isSpace() && c.category() != QChar::Other_Control)
                return false;
        }
        return true;
    }

    // Throws in every case, which lets callers such as parseValue end on it without a return. The
    // line is passed in because line_ may already be further on than the token at fault.
    [[noreturn]] void fail(const QString& what, int line) const
    {
        throw ReadError(TextByIdArgs(QStringLiteral("Zeile %1: %2"), QStringLiteral("stream_4"), {QString::number(line), what}),
                        QStringLiteral("stream_4"), line);
    }

private:
    void skipBlanks()
    {
        while (pos_ < text_.size()) {
            const QChar c = text_[pos_];
            // Only the line feed counts, so a CR LF pair advances the line by one; the CR is
            // skipped as an ordinary blank.
            if (c == u'\n')
                ++line_;
            else if (!c.isSpace())
                break;
            ++pos_;
        }
    }

    // Takes a dotted or scoped name as one token: Font.Height and QFrame::Box are single
    // identifiers. A dot or double colon is taken only if a name follows, and a single colon never
    // is, so "Panel1: TPanel" gives a name, a colon symbol and another name.
    Token ident(Token& token)
    {
        const qsizetype start = pos_;
        while (pos_ < text_.size()) {
            if (isIdentPart(text_[pos_])) {
                ++pos_;
            } else if (text_[pos_] == u'.' && pos_ + 1 < text_.size() && isIdentStart(text_[pos_ + 1])) {
                ++pos_;
            } else if (text_[pos_] == u':' && pos_ + 2 < text_.size() && text_[pos_ + 1] == u':'
                       && isIdentStart(text_[pos_ + 2])) {
                pos_ += 2;
            } else {
                break;
            }
        }
        token.type = Token::Type::Ident;
        token.text = text_.mid(start, pos_ - start);
        return token;
    }

    Token number(Token& token)
    {
        const qsizetype start = pos_;
        bool negative = false;
        // The sign is remembered for the hexadecimal branch, whose digits are cut out without it.
        // The decimal literal is cut from start and brings its own sign. For -$10 the digits give
        // 16 and the result is -16.
        if (text_[pos_] == u'-' || text_[pos_] == u'+') {
            negative = text_[pos_] == u'-';
            ++pos_;
        }
        if (pos_ < text_.size() && text_[pos_] == u'$') {
            ++pos_;
            const qsizetype digits = pos_;
            while (pos_ < text_.size() && isHexDigit(text_[pos_]))
                ++pos_;
            const QString hex = text_.mid(digits, pos_ - digits);
            if (hex.isEmpty())
                fail(QStringLiteral("Ungültige Zahl"), token.line);
            bool ok = false;
            const qint64 value = hex.toLongLong(&ok, 16);
            if (!ok) {
                // Too large for any integer, as with decimal digits.
                token.type = Token::Type::Float;
                // Each digit multiplies the sum so far by 16 and adds itself. $8000000000000000
                // ends up here as 2 to the power of 63, one more than the largest qint64.
                token.number = 0;
                for (const QChar digit : hex)
                    token.number = token.number * 16 + QString(digit).toInt(nullptr, 16);
                if (negative)
                    token.number = -token.number;
                return token;
            }
            token.type = Token::Type::Integer;
            token.integer = negative ? -value : value;
            return token;
        }
        bool isFloat = false;
        while (pos_ < text_.size()) {
            const QChar c = text_[pos_];
            if (c.isDigit()) {
                // One decimal point is allowed, and none after an exponent: 1.2.3 stops behind 1.2
                // and leaves the second point as a symbol. A second exponent is taken into the
                // literal, as in 1e5e6, and then fails in the conversion below. A sign is part of
                // the number only directly behind the e.
                ++pos_;
            } else if ((c == u'.' || c == u'e' || c == u'E') && !(c == u'.' && isFloat)) {
                isFloat = true;
                ++pos_;
                if ((c == u'e' || c == u'E') && pos_ < text_.size() && (text_[pos_] == u'-' || text_[pos_] == u'+'))
                    ++pos_;
            } else {
                break;
            }
        }
        const QString literal = text_.mid(start, pos_ - start);
        bool ok = false;
        if (isFloat) {
            token.type = Token::Type::Float;
            token.number = QLocale::c().toDouble(literal, &ok);
        } else {
            token.type = Token::Type::Integer;
            token.integer = literal.toLongLong(&ok);
            if (!ok) {
                // Too large for any integer: still a number, which no integer property takes.
                token.type = Token::Type::Float;
                token.number = QLocale::c().toDouble(literal, &ok);
            }
        }
        if (!ok)
            fail(QStringLiteral("Ungültige Zahl \"%1\"").arg(literal), token.line);
        return token;
    }

    // Quoted pieces and character codes that touch each other form one text: 'A'#13#10'B' gives A,
    // CR, LF, B. A blank between pieces ends the token; longer texts are joined with a plus in
    // parseValue.
    Token string(Token& token)
    {
        token.type = Token::Type::String;
        while (pos_ < text_.size()) {
            const QChar c = text_[pos_];
            if (c == u'\'') {
                ++pos_;
                for (;;) {
                    // A quoted piece may not run over a line end. This keeps a forgotten quote
                    // from swallowing the rest of the file, and it is also why no lines need
                    // counting here.
                    if (pos_ >= text_.size() || text_[pos_] == u'\n' || text_[pos_] == u'\r')
                        fail(QStringLiteral("Text ohne Ende"), token.line);
                    // Two quotes in a row stand for one quote inside the text, a single one closes
                    // the piece. 'It''s' therefore reads as It's, and '' on its own is the empty
                    // text.
                    if (text_[pos_] == u'\'') {
                        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\'') {
                            token.text += u'\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    token.text += text_[pos_++];
                }
            } else if (c == u'#') {
                ++pos_;
                int base = 10;
                if (pos_ < text_.size() && text_[pos_] == u'$') {
                    base = 16;
                    ++pos_;
                }
                const qsizetype digits = pos_;
                while (pos_ < text_.size() && (base == 16 ? isHexDigit(text_[pos_]) : text_[pos_].isDigit()))
                    ++pos_;
                bool ok = false;
                const uint code = text_.mid(digits, pos_ - digits).toUInt(&ok, base);
                // A missing number, as in a lone #, fails the conversion and ends up here together
                // with codes beyond the Unicode range.
                if (!ok || code > 0x10FFFF)
                    fail(QStringLiteral("Ungültiges Zeichen in einem Text"), token.line);
                // The code is a whole Unicode code point, so one above 0xFFFF becomes a surrogate
                // pair, two QChars. #128512 is such a case and matches what FormatString writes.
                token.text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            } else {
                break;
            }
        }
        return token;
    }

    // Collects the hexadecimal digits between the braces over any number of lines. Two digits make
    // a byte, {0AFF} gives the bytes 10 and 255, and {} gives an empty array.
    Token binary(Token& token)
    {
        ++pos_;
        QByteArray hex;
        while (pos_ < text_.size() && text_[pos_] != u'}') {
            const QChar c = text_[pos_++];
            // skipBlanks never sees the line ends inside the braces, so they have to be counted
            // here or all later error lines would be too small.
            if (c == u'\n')
                ++line_;
            if (isHexDigit(c))
                hex.append(char(c.unicode()));
            else if (!c.isSpace())
                fail(QStringLiteral("Ungültige Binärdaten"), token.line);
        }
        // An odd number of digits is refused along with a missing brace, since half a byte cannot
        // be stored. Both errors name the line of the opening brace.
        if (pos_ >= text_.size() || hex.size() % 2 != 0)
            fail(QStringLiteral("Binärdaten ohne Ende"), token.line);
        ++pos_;
        token.type = Token::Type::Binary;
        token.bytes = QByteArray::fromHex(hex);
        return token;
    }

    // Only a reference is held, so the text must outlive the lexer. ParseStream meets this, as its
    // Parser is a temporary that is gone before the function returns.
    const QString& text_;
    qsizetype pos_ = 0;
    int line_ = 1;
};

// Deeper nesting than any layout has is a broken (or hostile) file, not a reason to overflow the stack.
constexpr int kMaxNesting = 200;

// Recursive descent with one token of lookahead: current_ is the next token not yet consumed. Each
// parse method starts with current_ on the first token of its construct and leaves it on the token
// behind the construct.
class Parser {
public:
    explicit Parser(const QString& text) : lexer_(text) { advance(); }

    // Accepts exactly one object. The token behind its "end" has already been read, so the check
    // for leftovers starts at that token's first character and not at the lexer's present
    // position.
    ObjectNode parseRoot()
    {
        ObjectNode root = parseObject();
        if (current_.type != Token::Type::End && !lexer_.onlyBlanksFrom(current_.start))
            lexer_.fail(QStringLiteral("Text nach dem Ende des Objekts"), current_.line);
        return root;
    }

private:
    void advance() { current_ = lexer_.next(); }

    // Counts the recursion depth for as long as it lives on the stack. Objects and values share
    // the counter, so an object at depth 200 is still accepted but a property value inside it is
    // not. When the constructor throws, the destructor does not run and the counter stays raised;
    // the exception ends the parse, so it is not used again.
    struct Nesting {
        explicit Nesting(Parser& parser) : parser_(parser)
        {
            if (++parser_.depth_ > kMaxNesting)
                parser_.lexer_.fail(QStringLiteral("Zu tief verschachtelt"), parser_.current_.line);
        }
        ~Nesting() { --parser_.depth_; }
        Parser& parser_;
    };

    // Keywords are ordinary identifiers to the lexer and are recognised only here, by comparison
    // without regard to case. Inside an object body they are tested before properties, so a
    // property cannot be called "end" or "object".
    bool isKeyword(const char* word) const
    {
        return current_.type == Token::Type::Ident && SameName(current_.text, QLatin1String(word));
    }
    bool isSymbol(QChar symbol) const { return current_.type == Token::Type::Symbol && current_.symbol == symbol; }

    void expectSymbol(QChar symbol)
    {
        if (!isSymbol(symbol))
            lexer_.fail(QStringLiteral("\"%1\" erwartet").arg(symbol), current_.line);
        advance();
    }

    QString expectIdent(const QString& what)
    {
        if (current_.type != Token::Type::Ident)
            lexer_.fail(QStringLiteral("%1 erwartet").arg(what), current_.line);
        // The text has to be copied before advance(), which overwrites current_.
        QString text = current_.text;
        advance();
        return text;
    }

    // Reads "object Name: Class" or "object Class", then properties and child objects in any order
    // up to "end". The two go into separate lists, so each list keeps the file's order but the
    // mixture of both is not recorded.
    ObjectNode parseObject()
    {
        const Nesting nesting(*this);
        if (!isKeyword("object") && !isKeyword("inherited") && !isKeyword("inline"))
            lexer_.fail(QStringLiteral("\"object\" erwartet"), current_.line);
        ObjectNode node;
        node.line = current_.line;
        advance();
        const QString first = expectIdent(QStringLiteral("Name"));
        // Only the token after the first identifier tells what it was. With a colon it is the name
        // and the class follows; without one it is the class and the name stays empty.
        if (isSymbol(u':')) {
            advance();
            node.name = first;
            node.className = expectIdent(QStringLiteral("Klassenname"));
        } else {
            node.className = first;
        }
        if (isSymbol(u'[')) { // position of an inherited component: not needed here
            advance();
            if (current_.type == Token::Type::Integer)
                advance();
            expectSymbol(u']');
        }
        for (;;) {
            if (isKeyword("end")) {
                advance();
                return node;
            }
            if (isKeyword("object") || isKeyword("inherited") || isKeyword("inline")) {
                node.children.push_back(parseObject());
                continue;
            }
            if (current_.type != Token::Type::Ident)
                lexer_.fail(QStringLiteral("Eigenschaft oder \"end\" erwartet"), current_.line);
            node.properties.push_back(parseAssignment());
        }
    }

    Assignment parseAssignment()
    {
        Assignment assignment;
        assignment.line = current_.line;
        assignment.name = expectIdent(QStringLiteral("Eigenschaft"));
        expectSymbol(u'=');
        assignment.value = parseValue();
        return assignment;
    }

    // The value keeps the type it was written in; which property it is for is not known here. It
    // calls itself through lists and collections, which is why it takes part in the nesting count.
    Value parseValue()
    {
        const Nesting nesting(*this);
        Value value;
        value.line = current_.line;
        switch (current_.type) {
        case Token::Type::Integer:
            value.type = Value::Type::Integer;
            value.integer = current_.integer;
            advance();
            return value;
        case Token::Type::Float:
            value.type = Value::Type::Float;
            value.number = current_.number;
            advance();
            return value;
        case Token::Type::String:
            value.type = Value::Type::String;
            value.text = current_.text;
            advance();
            // The plus joins texts only, and another text must follow it. 'abc' + 'def' gives one
            // String value abcdef.
            while (isSymbol(u'+')) { // a long text continued on the next line
                advance();
                if (current_.type != Token::Type::String)
                    lexer_.fail(QStringLiteral("Text erwartet"), current_.line);
                value.text += current_.text;
                advance();
            }
            return value;
        case Token::Type::Ident:
            value.type = Value::Type::Ident;
            value.text = current_.text;
            advance();
            return value;
        case Token::Type::Binary:
            value.type = Value::Type::Binary;
            value.bytes = current_.bytes;
            advance();
            return value;
        case Token::Type::Symbol:
            if (isSymbol(u'['))
                return parseSet(value);
            if (isSymbol(u'('))
                return parseList(value);
            if (isSymbol(u'<'))
                return parseCollection(value);
            break;
        case Token::Type::End:
            break;
        }
        // Reached for the end of the text and for symbols that open no value, such as a stray
        // closing bracket.
        lexer_.fail(QStringLiteral("Wert erwartet"), current_.line);
    }

    // Elements can only be identifiers, so ConvertValue may use their text without checking the
    // type. [] gives a set without elements, and a comma before the closing bracket is accepted.
    Value parseSet(Value& value)
    {
        value.type = Value::Type::Set;
        advance();
        while (!isSymbol(u']')) {
            Value element;
            element.line = current_.line;
            element.type = Value::Type::Ident;
            element.text = expectIdent(QStringLiteral("Name"));
            value.elements.push_back(element);
            if (isSymbol(u','))
                advance();
            else if (!isSymbol(u']'))
                lexer_.fail(QStringLiteral("\"]\" erwartet"), current_.line);
        }
        advance();
        return value;
    }

    Value parseList(Value& value)
    {
        value.type = Value::Type::List;
        advance();
        while (!isSymbol(u')')) {
            // parseValue would reject the end of the text too; testing it first gives the message
            // that names the missing bracket.
            if (current_.type == Token::Type::End)
                lexer_.fail(QStringLiteral("\")\" erwartet"), current_.line);
            value.elements.push_back(parseValue());
            // Commas are optional, which covers both forms FormatValue writes: (1, 2, 3, 4) for
            // numbers and ('a' 'b') for text lines.
            if (isSymbol(u','))
                advance();
        }
        advance();
        return value;
    }

    // Reads < item ... end item ... end >, where each item is a plain list of assignments. "end"
    // closes an item and the angle bracket closes the collection; <> is a collection without
    // items. ConvertValue has no conversion for this type and gives nothing for it.
    Value parseCollection(Value& value)
    {
        value.type = Value::Type::Collection;
        advance();
        while (!isSymbol(u'>')) {
            if (!isKeyword("item"))
                lexer_.fail(QStringLiteral("\"item\" erwartet"), current_.line);
            advance();
            std::vector<Assignment> item;
            while (!isKeyword("end")) {
                if (current_.type != Token::Type::Ident)
                    lexer_.fail(QStringLiteral("Eigenschaft oder \"end\" erwartet"), current_.line);
                item.push_back(parseAssignment());
            }
            advance();
            value.items.push_back(std::move(item));
        }
        advance();
        return value;
    }

    Lexer lexer_;
    Token current_;
    int depth_ = 0;
};

} // namespace

ObjectNode ParseStream(const QString& text) { return Parser(text).parseRoot(); }

// ================================================================== values -> properties

namespace {

bool fitsInt(qint64 number) { return number >= INT_MIN && number <= INT_MAX; }

// Whether an integer property of that type can hold the number unchanged.
bool fitsIntegerType(qint64 number, QMetaType type)
{
    // Must be asked before QVariant::convert, which does not report a number too large for the
    // target type. 300 for an unsigned char is refused here because the limit is 255. The unsigned
    // 64-bit case needs only the lower bound, as the number comes in as a signed 64-bit value.
    switch (type.id()) {
    case QMetaType::Int: return fitsInt(number);
    case QMetaType::UInt: return number >= 0 && number <= qint64(UINT_MAX);
    case QMetaType::Short: return number >= SHRT_MIN && number <= SHRT_MAX;
    case QMetaType::UShort: return number >= 0 && number <= USHRT_MAX;
    case QMetaType::Char:
    case QMetaType::SChar: return number >= SCHAR_MIN && number <= SCHAR_MAX;
    case QMetaType::UChar: return number >= 0 && number <= UCHAR_MAX;
    case QMetaType::Long: return number >= LONG_MIN && number <= LONG_MAX;
    case QMetaType::ULong:
    case QMetaType::ULongLong: return number >= 0;
    default: return true;
    }
}

// A colour is a 32-bit number, written signed or as its unsigned hexadecimal.
bool fitsColour(qint64 number) { return number >= INT_MIN && number <= qint64(UINT_MAX); }

// Integers that each fit an int (the coordinates of a rectangle, a list of widths).
std::optional<std::vector<qint64>> integers(const Value& value, std::size_t count)
{
    // A count of 0 accepts any length and serves the list of ints. Any other count must match
    // exactly, so callers can index the result without a further check.
    if (value.type != Value::Type::List || (count && value.elements.size() != count))
        return std::nullopt;
    std::vector<qint64> numbers;
    for (const Value& element : value.elements) {
        if (element.type != Value::Type::Integer || !fitsInt(element.integer))
            return std::nullopt;
        numbers.push_back(element.integer);
    }
    return numbers;
}

// Whole numbers are accepted beside fractions, so (1, 2.5) gives 1.0 and 2.5. Unlike in
// integers(), the count is always exact and 0 has no special meaning.
std::optional<std::vector<double>> reals(const Value& value, std::size_t count)
{
    if (value.type != Value::Type::List || value.elements.size() != count)
        return std::nullopt;
    std::vector<double> numbers;
    for (const Value& element : value.elements) {
        if (element.type == Value::Type::Integer)
            numbers.push_back(double(element.integer));
        else if (element.type == Value::Type::Float)
            numbers.push_back(element.number);
        else
            return std::nullopt;
    }
    return numbers;
}

// The exact lookup comes first because Qt also resolves keys with their scope there, such as
// QFrame::Box. The loop compares bare keys only, so a scoped name has to match in case.
std::optional<int> enumValue(const QMetaEnum& meta, const QString& key)
{
    bool ok = false;
    const int value = meta.keyToValue(key.toLatin1().constData(), &ok);
    if (ok)
        return value;
    // Keys compare without regard to case, as the layouts' own names do.
    for (int i = 0; i < meta.keyCount(); ++i) {
        if (SameName(key, QLatin1String(meta.key(i))))
            return meta.value(i);
    }
    return std::nullopt;
}

// Takes True and False in any case, or the numbers 1 and 0. Another number such as 2 is refused
// and not read as true.
std::optional<QVariant> boolValue(const Value& value)
{
    if (value.type == Value::Type::Ident) {
        if (SameName(value.text, QLatin1String("True")))
            return QVariant(true);
        if (SameName(value.text, QLatin1String("False")))
            return QVariant(false);
    }
    if (value.type == Value::Type::Integer && (value.integer == 0 || value.integer == 1))
        return QVariant(value.integer == 1);
    return std::nullopt;
}

// With no property type to go by, the written form decides the result. Numbers that fit become
// int, larger ones such as 3000000000 stay 64 bits wide. True and False become a bool before any
// other identifier becomes a text, and one element that cannot be converted voids the whole list.
std::optional<QVariant> variantValue(const Value& value)
{
    switch (value.type) {
    case Value::Type::Integer:
        if (value.integer >= INT_MIN && value.integer <= INT_MAX)
            return QVariant(int(value.integer));
        return QVariant(value.integer);
    case Value::Type::Float: return QVariant(value.number);
    case Value::Type::String: return QVariant(value.text);
    case Value::Type::Ident:
        if (auto b = boolValue(value))
            return b;
        return QVariant(value.text);
    case Value::Type::Binary: return QVariant(value.bytes);
    case Value::Type::List: {
        QVariantList list;
        for (const Value& element : value.elements) {
            auto v = variantValue(element);
            if (!v)
                return std::nullopt;
            list.append(*v);
        }
        return QVariant(list);
    }
    case Value::Type::Set:
    case Value::Type::Collection:
        break;
    }
    return std::nullopt;
}

// Handles the types that have no property kind of their own. The order of the numbers must stay
// the same as in formatOther: x, y, width, height for rectangles, and left, top, right, bottom for
// margins.
std::optional<QVariant> otherValue(const Value& value, QMetaType type)
{
    switch (type.id()) {
    case QMetaType::QRect:
        if (auto n = integers(value, 4))
            return QVariant(QRect(int((*n)[0]), int((*n)[1]), int((*n)[2]), int((*n)[3])));
        return std::nullopt;
    case QMetaType::QSize:
        if (auto n = integers(value, 2))
            return QVariant(QSize(int((*n)[0]), int((*n)[1])));
        return std::nullopt;
    case QMetaType::QPoint:
        if (auto n = integers(value, 2))
            return QVariant(QPoint(int((*n)[0]), int((*n)[1])));
        return std::nullopt;
    case QMetaType::QRectF:
        if (auto n = reals(value, 4))
            return QVariant(QRectF((*n)[0], (*n)[1], (*n)[2], (*n)[3]));
        return std::nullopt;
    case QMetaType::QSizeF:
        if (auto n = reals(value, 2))
            return QVariant(QSizeF((*n)[0], (*n)[1]));
        return std::nullopt;
    case QMetaType::QPointF:
        if (auto n = reals(value, 2))
            return QVariant(QPointF((*n)[0], (*n)[1]));
        return std::nullopt;
    case QMetaType::QFont:
        if (value.type == Value::Type::String) {
            QFont font;
            if (font.fromString(value.text))
                return QVariant(font);
        }
        return std::nullopt;
    case QMetaType::QSizePolicy:
        // Expects the two policies by name and then the two stretch factors, for example
        // (Expanding, Fixed, 1, 0). All types are checked before any element is used.
        if (value.type == Value::Type::List && value.elements.size() == 4
            && value.elements[0].type == Value::Type::Ident && value.elements[1].type == Value::Type::Ident
            && value.elements[2].type == Value::Type::Integer && value.elements[3].type == Value::Type::Integer
            && fitsInt(value.elements[2].integer) && fitsInt(value.elements[3].integer)) {
            const QMetaEnum policy = QMetaEnum::fromType<QSizePolicy::Policy>();
            const auto h = enumValue(policy, value.elements[0].text);
            const auto v = enumValue(policy, value.elements[1].text);
            if (!h || !v)
                return std::nullopt;
            QSizePolicy sizePolicy{QSizePolicy::Policy(*h), QSizePolicy::Policy(*v)};
            sizePolicy.setHorizontalStretch(int(value.elements[2].integer));
            sizePolicy.setVerticalStretch(int(value.elements[3].integer));
            return QVariant(sizePolicy);
        }
        return std::nullopt;
    case QMetaType::QByteArray:
        // Bytes written in braces are taken as they are, while a text is first encoded by
        // StringToAnsi.
        if (value.type == Value::Type::Binary)
            return QVariant(value.bytes);
        if (value.type == Value::Type::String)
            return QVariant(StringToAnsi(value.text));
        return std::nullopt;
    default:
        break;
    }
    // QMargins and QList<int> have no constant in the QMetaType enumeration to switch on, so the
    // types themselves are compared.
    if (type == QMetaType::fromType<QMargins>()) {
        if (auto n = integers(value, 4))
            return QVariant::fromValue(QMargins(int((*n)[0]), int((*n)[1]), int((*n)[2]), int((*n)[3])));
        return std::nullopt;
    }
    if (type == QMetaType::fromType<QList<int>>()) {
        if (auto n = integers(value, 0)) {
            QList<int> list;
            for (qint64 number : *n)
                list.append(int(number));
            return QVariant::fromValue(list);
        }
        return std::nullopt;
    }
    // Dates, times, key sequences and the like travel as texts.
    if (value.type == Value::Type::String) {
        // canConvert only says that a conversion between the two types exists. convert() tells
        // whether this particular text could be read, so a text that is no valid date is refused.
        QVariant converted(value.text);
        if (QMetaType::canConvert(QMetaType::fromType<QString>(), type) && converted.convert(type))
            return converted;
    }
    return std::nullopt;
}

} // namespace

// Gives the QVariant to set on the property, or nothing when the value does not suit it. It does
// not throw by itself for a mismatch, so the caller has to test the result.
std::optional<QVariant> ConvertValue(const Value& value, const Property& property)
{
    const QMetaType type = property.type();
    switch (property.kind()) {
    case PropertyKind::Enumeration: {
        // A bool property comes in under the Enumeration kind and has to be handled before the
        // enumerator is asked for.
        if (type.id() == QMetaType::Bool)
            return boolValue(value);
        const QMetaEnum meta = property.enumerator();
        if (value.type == Value::Type::Ident && meta.isValid()) {
            if (auto v = enumValue(meta, value.text))
                return QVariant(*v);
            return std::nullopt;
        }
        // An enumeration is named by its keys; a number says nothing about which one was meant.
        if (value.type == Value::Type::Integer && !meta.isValid() && fitsInt(value.integer))
            return QVariant(int(value.integer));
        return std::nullopt;
    }
    case PropertyKind::Set: {
        const QMetaEnum meta = property.enumerator();
        // A plain number is taken as the raw bits. formatFlags writes one when the names cannot
        // express all bits, so this branch is needed to read its output.
        if (value.type == Value::Type::Integer)
            return fitsInt(value.integer) ? std::optional<QVariant>(QVariant(int(value.integer))) : std::nullopt;
        if (value.type != Value::Type::Set || !meta.isValid())
            return std::nullopt;
        // The values of the names are combined with OR, so [] gives 0 and a repeated name changes
        // nothing. One unknown name voids the whole set, as dropping it would set the wrong flags
        // unnoticed.
        int bits = 0;
        for (const Value& element : value.elements) {
            const auto v = enumValue(meta, element.text);
            if (!v)
                return std::nullopt;
            bits |= *v;
        }
        return QVariant(bits);
    }
    case PropertyKind::Integer:
        if (value.type == Value::Type::Integer) {
            // Properties with named values do their own conversion from number or name. An invalid
            // result from valueOfInteger is turned into an empty optional, so callers have one
            // form of refusal to test.
            if (property.hasNamedValues()) {
                if (type.id() == QMetaType::QColor && !fitsColour(value.integer))
                    return std::nullopt;
                QVariant v = property.valueOfInteger(value.integer);
                return v.isValid() ? std::optional<QVariant>(v) : std::nullopt;
            }
            if (!fitsIntegerType(value.integer, type))
                return std::nullopt;
            QVariant v(value.integer);
            return v.convert(type) ? std::optional<QVariant>(v) : std::nullopt;
        }
        if (value.type == Value::Type::Ident && property.hasNamedValues())
            return property.valueOfName(value.text);
        return std::nullopt;
    case PropertyKind::Char:
        // The character may be given as a text of one UTF-16 unit, 'A' or #65, or as a plain
        // number such as 65. A code above 0xFFFF needs two units and is refused in both forms.
        if (value.type == Value::Type::String && value.text.size() == 1)
            return QVariant(value.text.at(0));
        if (value.type == Value::Type::Integer && value.integer >= 0 && value.integer <= 0xFFFF)
            return QVariant(QChar(char16_t(value.integer)));
        return std::nullopt;
    case PropertyKind::Float:
        if (value.type == Value::Type::Float)
            return QVariant(value.number);
        // Needed for values formatReal has written: 2.0 comes out as 2, which the lexer reads back
        // as an Integer.
        if (value.type == Value::Type::Integer)
            return QVariant(double(value.integer));
        return std::nullopt;
    case PropertyKind::Text:
        if (value.type == Value::Type::String)
            return QVariant(value.text);
        return std::nullopt;
    case PropertyKind::StringList: {
        if (value.type != Value::Type::List)
            return std::nullopt;
        QStringList lines;
        for (const Value& element : value.elements) {
            if (element.type != Value::Type::String)
                return std::nullopt;
            lines.append(element.text);
        }
        return QVariant(lines);
    }
    case PropertyKind::Variant:
        return variantValue(value);
    case PropertyKind::Object:
    case PropertyKind::Event:
        // Only the name is handed back, as a text. Nothing here looks up the object or method it
        // refers to.
        if (value.type == Value::Type::Ident)
            return QVariant(value.text);
        return std::nullopt;
    case PropertyKind::Other:
        return otherValue(value, type);
    }
    return std::nullopt;
}

// ================================================================== properties -> text

QString FormatString(const QString& text)
{
    QString out;
    bool quoted = false;
    // Ends the open quoted piece, if there is one. It has to run before each character code and at
    // the end, or the code would land inside the quotes.
    auto closeQuote = [&] {
        if (quoted) {
            out += u'\'';
            quoted = false;
        }
    };
    // Surrogate pairs are joined first, so a character beyond 0xFFFF is written as one code and
    // not as two halves.
    const QList<uint> codes = text.toUcs4();
    for (uint code : codes) {
        // Written as itself only if it is no control character and has a byte in the 8-bit
        // encoding; everything else becomes a decimal code. It's followed by a line feed gives
        // 'It''s'#10. A digit after a code cannot be mistaken for part of it, since it opens a new
        // quoted piece.
        const bool printable = code >= 32 && code != 0x7F && !(code >= 0x80 && code <= 0x9F) && code <= 0xFFFF
                               && AnsiByteOf(QChar(char16_t(code))) >= 0;
        if (printable) {
            if (!quoted) {
                out += u'\'';
                quoted = true;
            }
            if (code == u'\'')
                out += u'\'';
            out += QChar(char16_t(code));
        } else {
            closeQuote();
            out += u'#' + QString::number(code);
        }
    }
    closeQuote();
    if (out.isEmpty())
        out = QStringLiteral("''");
    return out;
}

namespace {

QString joinNumbers(std::initializer_list<qint64> numbers)
{
    QStringList parts;
    for (qint64 n : numbers)
        parts.append(QString::number(n));
    return u'(' + parts.join(QStringLiteral(", ")) + u')';
}

// The shortest digits that read back as the same double, with a point whatever the user's locale.
// Large values come out like 1e+20, a form Lexer::number accepts.
QString formatReal(double value) { return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest); }

QString joinReals(std::initializer_list<double> numbers)
{
    QStringList parts;
    for (double n : numbers)
        parts.append(formatReal(n));
    return u'(' + parts.join(QStringLiteral(", ")) + u')';
}

// Writes the names whose values together make up the bits. Each name taken lies wholly within the
// bits, so reading the set back with OR gives the same number. Zero gives [].
QString formatFlags(const QMetaEnum& meta, int bits)
{
    QStringList names;
    int covered = 0;
    // Single-bit keys first, so a combined key does not hide which bits are set.
    for (int i = 0; i < meta.keyCount(); ++i) {
        const int v = meta.value(i);
        // The test v & (v - 1) is zero for a value with a single bit. A second key for a bit
        // already covered is left out.
        if (v != 0 && (v & (v - 1)) == 0 && (bits & v) == v && !(covered & v)) {
            names.append(QString::fromLatin1(meta.key(i)));
            covered |= v;
        }
    }
    // The second pass covers what is left with combined keys. With A = 1, B = 6 and bits 7, the
    // first pass takes A, then B adds the bits 2 and 4, and the result is [A, B].
    for (int i = 0; i < meta.keyCount() && covered != bits; ++i) {
        const int v = meta.value(i);
        if (v != 0 && (bits & v) == v && (covered & v) != v) {
            names.append(QString::fromLatin1(meta.key(i)));
            covered |= v;
        }
    }
    // Some bit has no name. Writing the names alone would lose it, so the whole number is written:
    // 9 with only A = 1 known gives 9.
    if (covered != bits)
        return QString::number(bits);
    return u'[' + names.join(QStringLiteral(", ")) + u']';
}

std::optional<QString> formatVariant(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return QString::number(value.toLongLong());
    case QMetaType::Double: case QMetaType::Float: return formatReal(value.toDouble());
    case QMetaType::QString: return FormatString(value.toString());
    case QMetaType::QByteArray: return u'{' + QString::fromLatin1(value.toByteArray().toHex().toUpper()) + u'}';
    default: break;
    }
    return std::nullopt;
}

// The counterpart of otherValue, with the same order of numbers for each type. Nothing is returned
// for a type that has no text form here.
std::optional<QString> formatOther(const QVariant& value, QMetaType type)
{
    switch (type.id()) {
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return joinNumbers({r.x(), r.y(), r.width(), r.height()});
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return joinNumbers({s.width(), s.height()});
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return joinNumbers({p.x(), p.y()});
    }
    case QMetaType::QRectF: {
        const QRectF r = value.toRectF();
        return joinReals({r.x(), r.y(), r.width(), r.height()});
    }
    case QMetaType::QSizeF: {
        const QSizeF s = value.toSizeF();
        return joinReals({s.width(), s.height()});
    }
    case QMetaType::QPointF: {
        const QPointF p = value.toPointF();
        return joinReals({p.x(), p.y()});
    }
    case QMetaType::QFont: return FormatString(value.value<QFont>().toString());
    case QMetaType::QSizePolicy: {
        const QSizePolicy policy = value.value<QSizePolicy>();
        const QMetaEnum meta = QMetaEnum::fromType<QSizePolicy::Policy>();
        // The first arg() call fills %1 and %2 together, and the next two fill the lowest places
        // still open, the horizontal stretch before the vertical one.
        return QStringLiteral("(%1, %2, %3, %4)")
            .arg(QLatin1String(meta.valueToKey(policy.horizontalPolicy())),
                 QLatin1String(meta.valueToKey(policy.verticalPolicy())))
            .arg(policy.horizontalStretch())
            .arg(policy.verticalStretch());
    }
    case QMetaType::QByteArray: return formatVariant(value);
    default: break;
    }
    if (type == QMetaType::fromType<QMargins>()) {
        const QMargins m = value.value<QMargins>();
        return joinNumbers({m.left(), m.top(), m.right(), m.bottom()});
    }
    if (type == QMetaType::fromType<QList<int>>()) {
        QStringList parts;
        for (int n : value.value<QList<int>>())
            parts.append(QString::number(n));
        return u'(' + parts.join(QStringLiteral(", ")) + u')';
    }
    // Only types that come back from their text unchanged.
    if (QMetaType::canConvert(type, QMetaType::fromType<QString>())
        && QMetaType::canConvert(QMetaType::fromType<QString>(), type)) {
        // The conversion back is tried with the actual value, not just with its type. A value that
        // loses something on its way through the text is not written at all.
        const QString text = value.toString();
        QVariant back(text);
        if (back.convert(type) && back == value)
            return FormatString(text);
    }
    return std::nullopt;
}

} // namespace

// The counterpart of ConvertValue. An empty result means that the value has no text form here,
// which differs from an empty text, written as ''.
std::optional<QString> FormatValue(const Property& property, const QVariant& value)
{
    const QMetaType type = property.type();
    switch (property.kind()) {
    case PropertyKind::Enumeration: {
        if (type.id() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        const QMetaEnum meta = property.enumerator();
        const char* key = meta.isValid() ? meta.valueToKey(value.toInt()) : nullptr;
        return key ? QString::fromLatin1(key) : QString::number(value.toInt());
    }
    case PropertyKind::Set: {
        const QMetaEnum meta = property.enumerator();
        if (!meta.isValid())
            return QString::number(value.toInt());
        return formatFlags(meta, value.toInt());
    }
    case PropertyKind::Integer:
        if (property.hasNamedValues()) {
            // A name is preferred to a number. Without one only a colour can still be written, as
            // the number FromQColor gives; other types with named values yield nothing.
            const QString name = property.nameOfValue(value);
            if (!name.isEmpty())
                return name;
            if (type.id() == QMetaType::QColor)
                return QString::number(FromQColor(value.value<QColor>()));
            return std::nullopt;
        }
        return QString::number(value.toLongLong());
    case PropertyKind::Char:
        return FormatString(QString(value.toChar()));
    case PropertyKind::Float:
        return formatReal(value.toDouble());
    case PropertyKind::Text:
        return FormatString(value.toString());
    case PropertyKind::StringList: {
        const QStringList lines = value.toStringList();
        if (lines.isEmpty())
            return QStringLiteral("()");
        QStringList parts;
        for (const QString& line : lines)
            parts.append(FormatString(line));
        // The lines are separated by blanks and not by a plus, which would join them into one text
        // on reading. A list with one empty line gives (''), which stays distinct from the empty
        // list ().
        return u'(' + parts.join(u' ') + u')';
    }
    case PropertyKind::Variant:
        return formatVariant(value);
    case PropertyKind::Object:
    case PropertyKind::Event:
        return std::nullopt;
    case PropertyKind::Other:
        return formatOther(value, type);
    }
    return std::nullopt;
}

} // namespace stream
