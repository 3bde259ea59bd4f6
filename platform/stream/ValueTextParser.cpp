/*
 * The lexer cuts the text into tokens on demand, and the parser keeps exactly one of them, the
 * next unread token, on which each decision rests. Its functions follow the grammar: objects hold
 * assignments and child objects, assignments hold values, and lists and collections lead back to
 * values. A function starts with its first token current and leaves the token after its construct
 * current. The first error throws a ReadError with its line, so no partial tree is returned. Names
 * and values are not checked against any class here.
 */
#include "platform/stream/ValueText.h"

// The parser of the notation: a lexer over the text and a recursive parser that
// builds the tree of object blocks.

#include "platform/stream/ComponentStream.h"

#include "basis/Names.h"
#include "basis/TextIds.h"

#include <QLocale>

namespace stream {

namespace {

// Which fields count depends on type: text serves identifiers and strings, symbol a single
// character. line and start refer to the first character, so an error in a token spanning several
// lines names the line where it opens.
struct Token {
    enum class Type { End, Ident, Integer, Float, String, Symbol, Binary };
    Type type = Type::End;
    QString text;
    qint64 integer = 0;
    double number = 0;
    QByteArray bytes;
    QChar symbol;
    int line = 1;
    qsizetype start = 0;
};

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
bool isHexDigit(QChar c) { return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'); }

// Keeps a reference to the text, which must therefore outlive the lexer. The position only moves
// forward; there is no way to put a token back.
class Lexer {
public:
    explicit Lexer(const QString& text) : text_(text) {}

    // The first character after the blanks decides the kind of token. At the end of the text each
    // further call returns an End token again.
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
        // A sign belongs to a number only when a digit or $ follows directly. Otherwise + stays a
        // symbol, which parseValue needs to join texts, as in 'one' + 'two'.
        if (c.isDigit() || c == u'$' || ((c == u'-' || c == u'+') && pos_ + 1 < text_.size()
                                         && (text_[pos_ + 1].isDigit() || text_[pos_ + 1] == u'$')))
            return number(token);
        if (c == u'\'' || c == u'#')
            return string(token);
        if (c == u'{')
            return binary(token);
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

    // Never returns, so callers need no value or cleanup after it. The line is passed in because
    // the lexer may already have moved past the place at fault.
    [[noreturn]] void fail(const QString& what, int line) const
    {
        throw ReadError(TextByIdArgs(QStringLiteral("Zeile %1: %2"), QStringLiteral("stream_4"), {QString::number(line), what}),
                        QStringLiteral("stream_4"), line);
    }

private:
    // Counts lines on \n alone, so \r\n is one line. Besides this only binary() crosses line ends,
    // and it counts them itself.
    void skipBlanks()
    {
        while (pos_ < text_.size()) {
            const QChar c = text_[pos_];
            if (c == u'\n')
                ++line_;
            else if (!c.isSpace())
                break;
            ++pos_;
        }
    }

    // Takes dotted and scoped names as one token, such as Title.Caption or Qt::AlignLeft. A dot or
    // double colon is included only if a name follows. A single colon ends the identifier, so
    // Button1: TButton gives a name, a symbol and a name.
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
        if (text_[pos_] == u'-' || text_[pos_] == u'+') {
            negative = text_[pos_] == u'-';
            ++pos_;
        }
        if (pos_ < text_.size() && text_[pos_] == u'$') {
            ++pos_;
            const qsizetype digits = pos_;
            while (pos_ < text_.size() && isHexDigit(text_[pos_]))
                ++pos_;
            // The sign stands before the $ and is applied afterwards: -$10 is -16. A $ without
            // digits is an error.
            const QString hex = text_.mid(digits, pos_ - digits);
            if (hex.isEmpty())
                fail(QStringLiteral("Ungültige Zahl"), token.line);
            bool ok = false;
            const qint64 value = hex.toLongLong(&ok, 16);
            if (!ok) {
                // Too large for any integer, as with decimal digits.
                token.type = Token::Type::Float;
                // Built up digit by digit as a double, since the digits exceed a qint64:
                // $FFFFFFFFFFFFFFFF becomes about 1.8E19. As a Float it is then refused by integer
                // properties.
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
                // The scan only collects likely characters and leaves the verdict to the
                // conversion below. 1.5e-3 is taken whole; 1e5e2 is too, and then fails as an
                // invalid number. A second dot ends the number.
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
        // The literal includes its sign, so the smallest qint64, whose positive counterpart does
        // not fit, can still be read as an Integer.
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

    // Joins quoted pieces and # codes that touch each other into one token, so 'a'#13#10'b' is a
    // single text of four characters. A blank or line end between pieces ends the token.
    Token string(Token& token)
    {
        token.type = Token::Type::String;
        while (pos_ < text_.size()) {
            const QChar c = text_[pos_];
            if (c == u'\'') {
                ++pos_;
                for (;;) {
                    // A quoted piece must close on its own line; a line break within a text is
                    // written as a code. This also keeps a forgotten quote from swallowing the
                    // rest of the file.
                    if (pos_ >= text_.size() || text_[pos_] == u'\n' || text_[pos_] == u'\r')
                        fail(QStringLiteral("Text ohne Ende"), token.line);
                    if (text_[pos_] == u'\'') {
                        // Two quotes in a row mean one quote in the text and one alone closes the
                        // piece, so '' is empty and '''' is a single quote.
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
                // A # without digits fails the conversion and ends up here too. 0x10FFFF is the
                // highest Unicode code point; codes above 0xFFFF become two UTF-16 units.
                if (!ok || code > 0x10FFFF)
                    fail(QStringLiteral("Ungültiges Zeichen in einem Text"), token.line);
                token.text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            } else {
                break;
            }
        }
        return token;
    }

    // Blanks and line breaks between the digits are skipped, so long data may be wrapped. {} is
    // valid and gives empty bytes.
    Token binary(Token& token)
    {
        ++pos_;
        QByteArray hex;
        while (pos_ < text_.size() && text_[pos_] != u'}') {
            const QChar c = text_[pos_++];
            if (c == u'\n')
                ++line_;
            if (isHexDigit(c))
                hex.append(char(c.unicode()));
            else if (!c.isSpace())
                fail(QStringLiteral("Ungültige Binärdaten"), token.line);
        }
        // An odd number of digits is refused here, as half a byte cannot be stored.
        if (pos_ >= text_.size() || hex.size() % 2 != 0)
            fail(QStringLiteral("Binärdaten ohne Ende"), token.line);
        ++pos_;
        token.type = Token::Type::Binary;
        token.bytes = QByteArray::fromHex(hex);
        return token;
    }

    const QString& text_;
    qsizetype pos_ = 0;
    int line_ = 1;
};

// Deeper nesting than any layout has is a broken (or hostile) file, not a reason to overflow the stack.
constexpr int kMaxNesting = 200;

// Meant for one text and one call of parseRoot. The constructor already reads the first token, so
// current_ is valid before any parse function runs.
class Parser {
public:
    explicit Parser(const QString& text) : lexer_(text) { advance(); }

    ObjectNode parseRoot()
    {
        ObjectNode root = parseObject();
        // A control character such as an end-of-file mark arrives as a Symbol and not as End. The
        // rest is therefore checked from the start of that token, not from behind it.
        if (current_.type != Token::Type::End && !lexer_.onlyBlanksFrom(current_.start))
            lexer_.fail(QStringLiteral("Text nach dem Ende des Objekts"), current_.line);
        return root;
    }

private:
    void advance() { current_ = lexer_.next(); }

    // Counts the open levels of objects and values together, for the lifetime of a local variable,
    // so every way out of a function lowers the count. 200 open levels pass and the next one
    // throws. A new recursive function needs one of these too.
    struct Nesting {
        explicit Nesting(Parser& parser) : parser_(parser)
        {
            if (++parser_.depth_ > kMaxNesting)
                parser_.lexer_.fail(QStringLiteral("Zu tief verschachtelt"), parser_.current_.line);
        }
        ~Nesting() { --parser_.depth_; }
        Parser& parser_;
    };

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

    // Copies the text before advance() replaces the current token.
    QString expectIdent(const QString& what)
    {
        if (current_.type != Token::Type::Ident)
            lexer_.fail(QStringLiteral("%1 erwartet").arg(what), current_.line);
        QString text = current_.text;
        advance();
        return text;
    }

    ObjectNode parseObject()
    {
        const Nesting nesting(*this);
        // The three keywords are treated alike, and the node does not record which one was used.
        if (!isKeyword("object") && !isKeyword("inherited") && !isKeyword("inline"))
            lexer_.fail(QStringLiteral("\"object\" erwartet"), current_.line);
        ObjectNode node;
        node.line = current_.line;
        advance();
        const QString first = expectIdent(QStringLiteral("Name"));
        // The name is optional: object Button1: TButton fills both fields, while object TButton
        // leaves the name empty. Only the colon tells which one the first identifier was.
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
            // Keywords are ordinary identifiers to the lexer, so they must be tested before a
            // property is assumed. The end of the text is no identifier and fails below, which
            // keeps an unclosed object from looping forever.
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

    // Moves past simple values itself. For a bracket it leaves the opening symbol current, and the
    // function for that bracket skips it.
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
            // The pieces are joined without a separator: 'one' + 'two' is onetwo. A line break in
            // the text has to be written as a code within a piece.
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
        lexer_.fail(QStringLiteral("Wert erwartet"), current_.line);
    }

    // Elements are names only, separated by commas. A comma before the closing bracket is
    // tolerated, since the loop checks for the bracket again, and [] gives an empty set.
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

    // Commas are optional, so (1, 2) and ('a' 'b') are both lists of two. Elements may be of any
    // value type, including further lists.
    Value parseList(Value& value)
    {
        value.type = Value::Type::List;
        advance();
        while (!isSymbol(u')')) {
            // Tested here so that an unclosed list is reported as a missing parenthesis and not as
            // a missing value.
            if (current_.type == Token::Type::End)
                lexer_.fail(QStringLiteral("\")\" erwartet"), current_.line);
            value.elements.push_back(parseValue());
            if (isSymbol(u','))
                advance();
        }
        advance();
        return value;
    }

    // Reads <item Width = 80 end item Width = 120 end> as two items with one assignment each.
    // Items have no name and cannot hold child objects; <> is an empty collection, and an item
    // without properties is kept as an empty one.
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

// The temporary parser lives until the tree is returned, and the caller's text outlives it, as the
// lexer's reference requires.
ObjectNode ParseStream(const QString& text) { return Parser(text).parseRoot(); }

} // namespace stream
