// The tolerant reader of Document. One pass over the input, no recursion: open
// elements are kept on an explicit stack, so neither depth nor size of a document can
// exhaust the call stack, and every step of the scan advances, so no input can hang it.

#include "platform/xml/XmlDocument.h"

#include "basis/Codec.h"
#include "basis/Exceptions.h"
#include "basis/Names.h"
#include "basis/TextIds.h"

#include <array>
#include <cstring>

namespace xml {

namespace {

// windows-1252 byte to character, built once from the codec when the library loads.
std::array<char16_t, 256> makeAnsiTable()
{
    std::array<char16_t, 256> table{};
    // Each byte is decoded on its own, which works because the code page uses exactly one byte per
    // character.
    for (int i = 0; i < 256; ++i) {
        const char byte = char(i);
        table[size_t(i)] = AnsiToString(QByteArrayView(&byte, 1)).at(0).unicode();
    }
    return table;
}

// Filled during static initialization, so no other static initializer may parse a byte document:
// the order between source files is not fixed.
const std::array<char16_t, 256> kAnsiTable = makeAnsiTable();

// Supplies the unit type and its decoding to Parser, which is compiled once for bytes and once for
// UTF-16. The type is unsigned so that bytes from 0x80 up index the table at 128 to 255 instead of
// below zero.
struct AnsiChars {
    using Ch = unsigned char;
    static char16_t decode(Ch c) { return kAnsiTable[c]; }
};

struct WideChars {
    using Ch = char16_t;
    static char16_t decode(Ch c) { return c; }
};

// Just the four blanks of XML; a no-break space counts as content.
bool isSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Characters that end a name; everything else may be part of one, digits first included.
bool endsName(char16_t c)
{
    return isSpace(c) || c == '/' || c == '>' || c == '<' || c == '=' || c == '"' || c == '\'' || c == '?';
}

} // namespace

template <typename Chars>
class Parser {
public:
    using Ch = typename Chars::Ch;

    // The document must have been cleared before, because stack_ starts with index 0 and that node
    // has to exist. The input is not copied and must outlive the parser.
    Parser(Document& doc, const Ch* begin, const Ch* end) : doc_(doc), begin_(begin), p_(begin), end_(end) {}

    // Throws Exception when the text is no document.
    void Run()
    {
        if (p_ < end_ && Chars::decode(*p_) == 0xFEFF)
            ++p_;
        while (p_ < end_ && error_.isEmpty()) {
            if (at(0) == '<')
                Markup();
            else
                CharacterData();
        }
        // The bottom entry is the document node, so more than one entry means an element is still
        // open; the message names the innermost.
        if (error_.isEmpty() && stack_.size() > 1)
            Fail(QStringLiteral("Dokument endet vor dem Ende von <%1>").arg(doc_.nodes_[size_t(stack_.back())].name));
        // Input that is empty or holds only comments fails here, while several top-level elements
        // are accepted.
        if (error_.isEmpty() && doc_.nodes_.front().firstChild < 0)
            Fail(QStringLiteral("kein Element gefunden"));
        if (!error_.isEmpty())
            throw Exception(error_, QStringLiteral("xml_1"));
    }

private:
    // Past the end this gives 0, which equals none of the characters it is compared with, so
    // callers can look ahead without a bounds check.
    char16_t at(qsizetype offset) const { return p_ + offset < end_ ? Chars::decode(p_[offset]) : 0; }

    bool startsWith(const char* ascii) const
    {
        const qsizetype n = qsizetype(std::strlen(ascii));
        if (end_ - p_ < n)
            return false;
        for (qsizetype i = 0; i < n; ++i)
            if (Chars::decode(p_[i]) != char16_t(ascii[i]))
                return false;
        return true;
    }

    // Position of `ascii` at or after `from`; nullptr when it does not occur.
    const Ch* find(const Ch* from, const char* ascii) const
    {
        const qsizetype n = qsizetype(std::strlen(ascii));
        const char16_t first = char16_t(ascii[0]);
        for (const Ch* q = from; end_ - q >= n; ++q) {
            if (Chars::decode(*q) != first)
                continue;
            qsizetype i = 1;
            while (i < n && Chars::decode(q[i]) == char16_t(ascii[i]))
                ++i;
            if (i == n)
                return q;
        }
        return nullptr;
    }

    const Ch* findChar(const Ch* from, char16_t c) const
    {
        if constexpr (sizeof(Ch) == 1) {
            // Bytes below 80 are ASCII in windows-1252, so memchr finds quotes and '<'.
            const void* hit = std::memchr(from, int(c), size_t(end_ - from));
            return hit ? static_cast<const Ch*>(hit) : nullptr;
        } else {
            for (const Ch* q = from; q < end_; ++q)
                if (*q == c)
                    return q;
            return nullptr;
        }
    }

    void Fail(const QString& what)
    {
        // Keeps the first message, as later ones could only be consequences of it.
        if (!error_.isEmpty())
            return;
        // Lines are counted only on failure, which spares the scan a counter. The count needs p_
        // where the trouble is, so p_ may move to the end only afterwards. An unclosed comment is
        // reported at the line where it starts.
        qsizetype line = 1;
        for (const Ch* q = begin_; q < p_ && q < end_; ++q)
            if (Chars::decode(*q) == '\n')
                ++line;
        error_ = TextByIdArgs(QStringLiteral("Zeile %1: %2"), QStringLiteral("xml_1"), {QString::number(line), what});
        p_ = end_;
    }

    void SkipSpace()
    {
        while (p_ < end_ && isSpace(Chars::decode(*p_)))
            ++p_;
    }

    // May return an empty name without advancing; a caller that loops has to treat that as a
    // failure.
    QString Name()
    {
        const Ch* start = p_;
        while (p_ < end_ && !endsName(Chars::decode(*p_)))
            ++p_;
        return Decode(start, p_, false);
    }

    // Where `c` (an ASCII character) next occurs in [from, to); `to` when it does not.
    static const Ch* scanFor(const Ch* from, const Ch* to, char16_t c)
    {
        // Unlike findChar this stops at `to` and returns it for no hit, so Decode needs no null
        // test.
        if constexpr (sizeof(Ch) == 1) {
            const void* hit = std::memchr(from, int(c), size_t(to - from));
            return hit ? static_cast<const Ch*>(hit) : to;
        } else {
            while (from < to && *from != c)
                ++from;
            return from;
        }
    }

    // The characters of [from, to), with entities and character references resolved
    // when `entities` is set. The result is never longer than the input.
    static QString Decode(const Ch* from, const Ch* to, bool entities)
    {
        QString out;
        // Sized once and then written through a raw pointer without checks. This holds because an
        // entity is longer than what it yields: a&lt;b takes 6 units and gives 3, and even a pair
        // needs at least the 8 characters of &#65536;.
        out.resize(to - from);
        char16_t* w = reinterpret_cast<char16_t*>(out.data());
        const Ch* q = from;
        while (q < to) {
            // For names and CDATA the run reaches to the end at once, and ampersands are copied
            // like other characters.
            const Ch* amp = entities ? scanFor(q, to, '&') : to;
            for (; q < amp; ++q)
                *w++ = Chars::decode(*q);
            if (q >= to)
                break;
            const Ch* after = nullptr;
            char16_t units[2];
            const int n = Entity(q, to, after, units);
            // `after` counts only when n is positive, since Entity may set it before giving up.
            // Otherwise just the ampersand is copied and the scan resumes behind it, so &foo;
            // comes through unchanged.
            if (n > 0) {
                for (int i = 0; i < n; ++i)
                    *w++ = units[i];
                q = after;
            } else {
                *w++ = u'&';
                ++q;
            }
        }
        out.truncate(w - reinterpret_cast<char16_t*>(out.data()));
        return out;
    }

    // Bounded by the end of the value, not of the input, so an entity cannot be completed by
    // characters beyond a closing quote.
    static bool isAt(const Ch* q, const Ch* to, const char* ascii)
    {
        for (; *ascii; ++ascii, ++q)
            if (q >= to || Chars::decode(*q) != char16_t(*ascii))
                return false;
        return true;
    }

    // Reads the entity at `q` ('&'); returns the number of UTF-16 units it stands for
    // (0 when it is no entity the reader knows: the text then stays as written).
    static int Entity(const Ch* q, const Ch* to, const Ch*& after, char16_t (&units)[2])
    {
        static const struct { const char* text; qsizetype length; char16_t ch; } named[] = {
            {"&quot;", 6, '"'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}, {"&apos;", 6, '\''},
        };
        for (const auto& entry : named) {
            if (isAt(q, to, entry.text)) {
                after = q + entry.length;
                units[0] = entry.ch;
                return 1;
            }
        }
        if (q + 1 >= to || Chars::decode(q[1]) != '#')
            return 0;
        constexpr qsizetype kMaxLength = 12; // "&#x10FFFF;" and the named ones fit
        const Ch* semi = nullptr;
        for (const Ch* r = q + 1; r < to && r - q <= kMaxLength; ++r) {
            if (Chars::decode(*r) == ';') {
                semi = r;
                break;
            }
        }
        if (!semi)
            return 0;
        after = semi + 1;
        const Ch* name = q + 1;
        const qsizetype length = semi - name;
        if (length < 2)
            return 0;
        const bool hex = Chars::decode(name[1]) == 'x' || Chars::decode(name[1]) == 'X';
        qsizetype i = hex ? 2 : 1;
        if (i >= length)
            return 0;
        uint code = 0;
        for (; i < length; ++i) {
            const char16_t c = Chars::decode(name[i]);
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                return 0;
            code = code * (hex ? 16 : 10) + uint(digit);
            if (code > 0x10FFFF)
                return 0;
        }
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
            return 0;
        if (code >= 0x10000) {
            units[0] = QChar::highSurrogate(code);
            units[1] = QChar::lowSurrogate(code);
            return 2;
        }
        units[0] = char16_t(code);
        return 1;
    }

    // The reference is good only until the next AddNode, which may move the nodes.
    Document::Node& Current() { return doc_.nodes_[size_t(stack_.back())]; }

    void CharacterData()
    {
        const Ch* start = p_;
        const Ch* lt = findChar(p_, '<');
        p_ = lt ? lt : end_;
        // Text outside any element and white space between elements carry no meaning.
        if (stack_.size() <= 1)
            return;
        // A run of blanks alone is dropped, so the indentation that ToText writes does not return
        // as text. With any other character the whole run is kept, leading blanks included. The
        // test sees the raw input, so &#32; counts as content.
        const Ch* q = start;
        while (q < p_ && isSpace(Chars::decode(*q)))
            ++q;
        // Appended, because child elements, comments and CDATA split the text of an element into
        // several runs.
        if (q < p_)
            Current().text += Decode(start, p_, true);
    }

    void Markup()
    {
        if (startsWith("<?"))
            return ProcessingInstruction();
        // Comments and CDATA must be tested before the general "<!", which would match them as
        // well.
        if (startsWith("<!--"))
            return Skip("-->", QStringLiteral("Kommentar nicht beendet"));
        if (startsWith("<![CDATA["))
            return CData();
        if (startsWith("<!"))
            return Declaration();
        if (startsWith("</"))
            return EndTag();
        StartTag();
    }

    void Skip(const char* terminator, const QString& failure)
    {
        // The search begins right behind "<!", so <!--> already counts as a complete comment.
        const Ch* hit = find(p_ + 2, terminator);
        if (!hit)
            return Fail(failure);
        p_ = hit + std::strlen(terminator);
    }

    // The content is passed over, the XML declaration included; Read and ReadText look at its
    // encoding themselves.
    void ProcessingInstruction()
    {
        const Ch* hit = find(p_ + 2, "?>");
        if (!hit)
            return Fail(QStringLiteral("Verarbeitungsanweisung nicht beendet"));
        p_ = hit + 2;
    }

    void CData()
    {
        // 9 is the length of "<![CDATA[".
        const Ch* start = p_ + 9;
        const Ch* hit = find(start, "]]>");
        if (!hit)
            return Fail(QStringLiteral("CDATA-Abschnitt nicht beendet"));
        // Taken literally: &amp; stays five characters, and a section of blanks is kept, unlike in
        // CharacterData.
        if (stack_.size() > 1)
            Current().text += Decode(start, hit, false);
        p_ = hit + 3;
    }

    // <!DOCTYPE ...> and the like, with an internal subset in brackets and quoted parts.
    void Declaration()
    {
        // A '>' inside quotes or brackets does not end the declaration: <!DOCTYPE a [<!ENTITY b
        // "x>y">]> ends at its last character. Nothing declared there is stored, so &b; later
        // stays as written.
        int brackets = 0;
        char16_t quote = 0;
        for (const Ch* q = p_ + 2; q < end_; ++q) {
            const char16_t c = Chars::decode(*q);
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                if (brackets > 0)
                    --brackets;
            } else if (c == '>' && brackets == 0) {
                p_ = q + 1;
                return;
            }
        }
        Fail(QStringLiteral("Deklaration nicht beendet"));
    }

    void EndTag()
    {
        p_ += 2;
        const QString name = Name();
        SkipSpace();
        if (at(0) != '>')
            return Fail(QStringLiteral("'>' erwartet nach </%1").arg(name));
        ++p_;
        // Keeps the document node on the stack, which AddNode needs as parent for the next
        // top-level element.
        if (stack_.size() <= 1)
            return Fail(QStringLiteral("</%1> ohne öffnendes Element").arg(name));
        // Tags are not closed implicitly: <a><b></a> fails because b is the innermost open
        // element.
        if (!SameName(Current().name, name))
            return Fail(QStringLiteral("</%1> schließt <%2>").arg(name, Current().name));
        stack_.pop_back();
    }

    void StartTag()
    {
        ++p_;
        QString name = Name();
        if (name.isEmpty())
            return Fail(QStringLiteral("Elementname erwartet"));
        // The index is kept rather than a reference, and the parent is whatever element is open
        // now.
        const int index = doc_.AddNode(stack_.back(), std::move(name));
        for (;;) {
            SkipSpace();
            if (p_ >= end_)
                return Fail(QStringLiteral("Dokument endet in einem Element"));
            const char16_t c = at(0);
            if (c == '>') {
                ++p_;
                // Only an element with content is pushed. One ending in "/>" never gets onto the
                // stack and so expects no end tag.
                stack_.push_back(index);
                return;
            }
            if (c == '/' && at(1) == '>') {
                p_ += 2;
                return;
            }
            // No node is added while attributes are read, so the reference stays valid. A stray
            // '/' also arrives here and fails for want of a name. Each success consumes at least a
            // character and the '=', so the loop ends.
            if (!AttributeInto(doc_.nodes_[size_t(index)]))
                return;
        }
    }

    bool AttributeInto(Document::Node& node)
    {
        QString name = Name();
        if (name.isEmpty()) {
            Fail(QStringLiteral("Attributname erwartet in <%1>").arg(node.name));
            return false;
        }
        SkipSpace();
        if (at(0) != '=') {
            Fail(QStringLiteral("'=' erwartet nach Attribut %1").arg(name));
            return false;
        }
        ++p_;
        SkipSpace();
        const char16_t quote = at(0);
        const Ch* start;
        const Ch* stop;
        if (quote == '"' || quote == '\'') {
            start = p_ + 1;
            // Only the same kind of quote ends the value, so 'a"b' holds a double quote, and '<',
            // '>' or line breaks inside are plain content.
            stop = findChar(start, quote);
            if (!stop) {
                Fail(QStringLiteral("Wert von Attribut %1 nicht beendet").arg(name));
                return false;
            }
            p_ = stop + 1;
        } else {
            // Without quotes the value runs to the next blank or the end of the tag.
            start = p_;
            // A slash ends the value only right before '>': x=a/b> gives a/b, while x=1/> gives 1
            // and closes the element. With x=> the value is empty.
            while (p_ < end_ && !isSpace(at(0)) && at(0) != '>' && !(at(0) == '/' && at(1) == '>'))
                ++p_;
            stop = p_;
        }
        node.attributes.push_back({std::move(name), Decode(start, stop, true)});
        return true;
    }

    Document& doc_;
    const Ch* begin_;
    const Ch* p_;
    const Ch* end_;
    // The braces make a vector with one entry of value 0, the document node; size 1 therefore
    // means outside any element.
    std::vector<int> stack_{0};
    // Empty means no failure so far, which is what the loop in Run tests.
    QString error_;
};

namespace {

// The encoding a byte document asks for: "utf-8", "utf-16le", "utf-16be" or "" (1252).
QString detectEncoding(QByteArrayView bytes)
{
    // A byte order mark is tested first and so outranks whatever the declaration says.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("utf-8");
    if (bytes.startsWith("\xFF\xFE"))
        return QStringLiteral("utf-16le");
    if (bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("utf-16be");
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype close = bytes.indexOf("?>");
    // The search stays within the declaration, or the first 256 bytes if it is not closed, so the
    // word in later content has no effect. Lower case lets UTF-8 match in any spelling of its
    // letters.
    const QByteArray declaration = bytes.first(close < 0 ? qMin<qsizetype>(bytes.size(), 256) : close).toByteArray().toLower();
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    const QByteArray rest = declaration.mid(at + 8).trimmed();
    if (!rest.startsWith('='))
        return {};
    const QByteArray value = rest.mid(1).trimmed();
    if (value.startsWith("\"utf-8") || value.startsWith("'utf-8") || value.startsWith("\"utf8") || value.startsWith("'utf8"))
        return QStringLiteral("utf-8");
    return {};
}

// Only supplies the name that Encoding() reports, in its original letter case; it does not choose
// how the input is decoded.
QString declaredEncoding(QStringView text)
{
    if (!text.startsWith(QLatin1String("<?xml")))
        return QStringLiteral("windows-1252");
    const qsizetype close = text.indexOf(QLatin1String("?>"));
    const QStringView declaration = text.left(close < 0 ? qMin<qsizetype>(text.size(), 256) : close);
    const qsizetype at = declaration.indexOf(QLatin1String("encoding"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return QStringLiteral("windows-1252");
    QStringView rest = declaration.mid(at + 8).trimmed();
    if (!rest.startsWith(QLatin1Char('=')))
        return QStringLiteral("windows-1252");
    rest = rest.mid(1).trimmed();
    if (rest.isEmpty() || (rest[0] != QLatin1Char('"') && rest[0] != QLatin1Char('\'')))
        return QStringLiteral("windows-1252");
    // Finds the quote that matches the opening one. For "utf-8" in quotes end is 6 and the result
    // is the 5 characters from 1; without a closing quote the rest of the declaration is taken.
    const qsizetype end = rest.indexOf(rest[0], 1);
    return rest.mid(1, end < 0 ? -1 : end - 1).toString();
}

} // namespace

void Document::Read(QByteArrayView bytes)
{
    const QString encoding = detectEncoding(bytes);
    if (encoding == QLatin1String("utf-8"))
        return ReadText(QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes));
    if (encoding.startsWith(QLatin1String("utf-16"))) {
        const bool little = encoding.endsWith(QLatin1String("le"));
        QString text;
        // Starts behind the two bytes of the mark; an odd last byte is ignored. In little-endian
        // order the bytes 41 01 give lo 0x41 and hi 0x01, together U+0141.
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const auto lo = uchar(bytes[little ? i : i + 1]);
            const auto hi = uchar(bytes[little ? i + 1 : i]);
            text += QChar(char16_t(lo | (hi << 8)));
        }
        return ReadText(text);
    }
    // Windows-1252 is parsed straight from the bytes, without a decoded copy of the whole input.
    // Clear comes first because the parser needs node 0.
    Clear();
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    Parser<AnsiChars> parser(*this, begin, begin + bytes.size());
    try {
        parser.Run();
    } catch (...) {
        // Removes the elements built before the failure, so that a caller never sees half a
        // document.
        Clear();
        throw;
    }
    // Set only after success, since Clear resets the value.
    encoding_ = declaredEncoding(AnsiToString(bytes.first(qMin<qsizetype>(bytes.size(), 256))));
}

void Document::ReadText(QStringView text)
{
    // The text must not be a view into this same document, because its nodes are freed here before
    // parsing starts.
    Clear();
    const auto* begin = reinterpret_cast<const char16_t*>(text.utf16());
    Parser<WideChars> parser(*this, begin, begin + text.size());
    try {
        parser.Run();
    } catch (...) {
        Clear();
        throw;
    }
    // The mark is cut off first, as the declaration is recognized only at the very start.
    encoding_ = declaredEncoding(text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text);
}

} // namespace xml
