/*
 * Stores a document as one vector of nodes linked by index, gives access to it through small
 * handles, and turns it back into text or bytes. Clear puts the invisible document node at index
 * 0, and top-level elements hang below it, so AddNode has a parent to link to even for the first
 * element. A handle holds the document and an index, not an address, and so survives growth of the
 * vector. Writing runs from ToText through WriteElement, then ToBytes maps the finished text to
 * the code page for SaveToFile.
 */
#include "platform/xml/XmlDocument.h"

#include "basis/Codec.h"
#include "basis/Exceptions.h"
#include "basis/Names.h"
#include "basis/WholeFile.h"

#include <functional>


namespace xml {

namespace {

const QString& emptyString()
{
    static const QString empty;
    return empty;
}

const std::vector<Attribute>& noAttributes()
{
    static const std::vector<Attribute> none;
    return none;
}

} // namespace

// ------------------------------------------------------------------ Element

const QString& Element::Name() const
{
    // The reference points into the node vector. Adding an element can move the nodes, so copy the
    // name first if it is needed afterwards.
    return doc_ ? doc_->nodes_[size_t(index_)].name : emptyString();
}

bool Element::IsNamed(QStringView name) const
{
    // The test of doc_ keeps a null handle from matching an empty name.
    return doc_ && SameName(Name(), name);
}

const std::vector<Attribute>& Element::Attributes() const
{
    return doc_ ? doc_->nodes_[size_t(index_)].attributes : noAttributes();
}

const QString* Element::FindAttribute(QStringView name) const
{
    // Repeated names are possible, since neither AddAttribute nor the reader rejects them; with
    // a="1" A="2" the result is "1".
    for (const Attribute& attribute : Attributes())
        if (SameName(attribute.name, name))
            return &attribute.value;
    return nullptr;
}

const QString& Element::Text() const
{
    return doc_ ? doc_->nodes_[size_t(index_)].text : emptyString();
}

Element Element::Parent() const
{
    if (!doc_)
        return {};
    // Only the document node has no parent. For a top-level element the result is therefore a
    // valid handle to that nameless node, not a null one.
    const int parent = doc_->nodes_[size_t(index_)].parent;
    return parent < 0 ? Element() : Element(doc_, parent);
}

Element Element::FirstChild() const
{
    if (!doc_)
        return {};
    const int child = doc_->nodes_[size_t(index_)].firstChild;
    return child < 0 ? Element() : Element(doc_, child);
}

Element Element::NextSibling() const
{
    if (!doc_)
        return {};
    const int next = doc_->nodes_[size_t(index_)].nextSibling;
    return next < 0 ? Element() : Element(doc_, next);
}

std::vector<Element> Element::Children() const
{
    std::vector<Element> children;
    // The result is a snapshot: elements added while a caller loops over it do not show up in it.
    for (Element child = FirstChild(); child; child = child.NextSibling())
        children.push_back(child);
    return children;
}

Element Element::FirstChildNamed(QStringView name) const
{
    for (Element child = FirstChild(); child; child = child.NextSibling())
        if (child.IsNamed(name))
            return child;
    return {};
}

Element Element::FindDescendant(QStringView name) const
{
    if (!doc_)
        return {};
    // Depth first without recursion: down to the first child, else to the next
    // sibling of the nearest ancestor that has one, never above this element.
    const auto& nodes = doc_->nodes_;
    int current = nodes[size_t(index_)].firstChild;
    while (current >= 0) {
        if (SameName(QStringView(nodes[size_t(current)].name), name))
            return Element(doc_, current);
        if (nodes[size_t(current)].firstChild >= 0) {
            current = nodes[size_t(current)].firstChild;
            continue;
        }
        // For <a><b><c/></b><d/></a> searched from a, the order is b, c, then up to b and across
        // to d. From d the climb ends at a, which finishes the search; a's own siblings lie
        // outside the subtree.
        while (current >= 0 && current != index_ && nodes[size_t(current)].nextSibling < 0)
            current = nodes[size_t(current)].parent;
        if (current < 0 || current == index_)
            break;
        current = nodes[size_t(current)].nextSibling;
    }
    return {};
}

Element Element::AddChild(const QString& name)
{
    if (!doc_)
        return {};
    return Element(doc_, doc_->AddNode(index_, name));
}

void Element::AddAttribute(const QString& name, const QString& value)
{
    if (doc_)
        doc_->nodes_[size_t(index_)].attributes.push_back({name, value});
}

void Element::SetText(const QString& text)
{
    if (doc_)
        doc_->nodes_[size_t(index_)].text = text;
}

// ------------------------------------------------------------------ Document

Document::Document()
{
    Clear();
}

void Document::Clear()
{
    // Handles taken before this call must be dropped, because their index now points past the end
    // or, after refilling, to another element.
    nodes_.clear();
    nodes_.push_back(Node{});
    encoding_ = QStringLiteral("windows-1252");
}

Element Document::Root()
{
    const int first = nodes_.front().firstChild;
    return first < 0 ? Element() : Element(this, first);
}

int Document::AddNode(int parent, QString name)
{
    const int index = int(nodes_.size());
    Node node;
    node.name = std::move(name);
    node.parent = parent;
    nodes_.push_back(std::move(node));
    // Taken only after push_back, which may reallocate and would leave an earlier reference
    // dangling.
    Node& owner = nodes_[size_t(parent)];
    // Keeping lastChild makes appending constant in time, however many children the parent has.
    if (owner.lastChild < 0)
        owner.firstChild = index;
    else
        nodes_[size_t(owner.lastChild)].nextSibling = index;
    owner.lastChild = index;
    return index;
}

void Document::ReadFile(const QString& path)
{
    // Read clears too, but is not reached when reading the file throws; the document must be empty
    // in that case as well.
    Clear();
    Read(ReadWholeFile(path));
}

namespace {

// Catches Exception only, so a failure such as std::bad_alloc still reaches the caller. The string
// is written on failure only and keeps its old content on success.
bool succeeds(const std::function<void()>& read, QString* error)
{
    try {
        read();
        return true;
    } catch (const Exception& e) {
        if (error)
            *error = e.message();
        return false;
    }
}

} // namespace

bool Document::ParseText(QStringView text, QString* error)
{
    return succeeds([&] { ReadText(text); }, error);
}

bool Document::LoadFromFile(const QString& path, QString* error)
{
    return succeeds([&] { ReadFile(path); }, error);
}

// ------------------------------------------------------------------ writing

namespace {

// Appends the text with the five predefined entities, in runs between them.
void appendEscaped(QString& out, QStringView text)
{
    // Start of the run not yet copied. For a<b the loop copies "a" and the entity at i = 1 and
    // sets runStart to 2; the last append adds "b".
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QStringView entity;
        switch (text[i].unicode()) {
        case '&': entity = u"&amp;"; break;
        case '<': entity = u"&lt;"; break;
        case '>': entity = u"&gt;"; break;
        case '\'': entity = u"&apos;"; break;
        case '"': entity = u"&quot;"; break;
        // This continues the for loop, not the switch, so an ordinary character just lengthens the
        // run.
        default: continue;
        }
        out.append(text.mid(runStart, i - runStart));
        out.append(entity);
        runStart = i + 1;
    }
    out.append(text.mid(runStart));
}

} // namespace

QString EscapeXml(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    appendEscaped(out, text);
    return out;
}

QByteArray ToAnsiWithCharRefs(QStringView text)
{
    // One byte per character in the common case; a reference grows the buffer.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    qsizetype w = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const int byte = ch.unicode() < 0x80 ? int(ch.unicode()) : AnsiByteOf(ch);
        // A negative value means that the code page has no byte for the character.
        if (byte >= 0) {
            bytes[w++] = char(byte);
            continue;
        }
        char32_t code = ch.unicode();
        // A surrogate pair becomes one reference, and ++i consumes its second half: D83D DE00 is
        // written as &#128512;.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(ch, text[++i]);
        else if (ch.isSurrogate())
            code = 0xFFFD; // half a pair is no character; keep a visible replacement
        const QByteArray reference = "&#" + QByteArray::number(uint(code)) + ';';
        // Every unit already has one byte reserved, so adding the full length of the reference
        // leaves room for all that follow. A lone U+0141 grows the buffer from 1 to 7 bytes, of
        // which &#321; fills 6; truncate drops the spare one.
        bytes.resize(bytes.size() + reference.size());
        for (const char c : reference)
            bytes[w++] = c;
    }
    bytes.truncate(w);
    return bytes;
}

void Document::WriteElement(QString& out, int index, int depth) const
{
    // Iterative, so that the depth of a document never reaches the call stack. An
    // element with text and children is written compact, without line breaks or
    // indentation inside it, because those would become part of its text.
    struct Frame {
        int node;
        int depth;
        bool closing;
        bool compact; // the element lies inside a compact element
        bool inner;   // closing frame: the element's own content was written compact
    };
    std::vector<Frame> stack{{index, depth, false, false, false}};
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const Node& node = nodes_[size_t(frame.node)];
        // Indentation stops growing at some depth, so output stays linear in the input.
        const QString indent(frame.compact ? 0 : qMin(frame.depth, 32) * 2, QLatin1Char(' '));
        const QLatin1String lineEnd(frame.compact ? "" : "\r\n");
        if (frame.closing) {
            // Blanks before the end tag would be read back as part of the text when the content
            // was written compact.
            if (!frame.inner)
                out += indent;
            out += QLatin1String("</") + node.name + QLatin1Char('>') + lineEnd;
            continue;
        }
        out += indent;
        out += QLatin1Char('<');
        out += node.name;
        for (const Attribute& attribute : node.attributes) {
            out += QLatin1Char(' ');
            out += attribute.name;
            out += QLatin1String("=\"");
            appendEscaped(out, attribute.value);
            out += QLatin1Char('"');
        }
        if (node.firstChild < 0 && node.text.isEmpty()) {
            out += QLatin1String("/>") + lineEnd;
            continue;
        }
        out += QLatin1Char('>');
        if (node.firstChild < 0) {
            appendEscaped(out, node.text);
            out += QLatin1String("</") + node.name + QLatin1Char('>') + lineEnd;
            continue;
        }
        // Compactness passes down to all descendants, so <p>x<b><c/></b></p> stays on one line.
        // The text precedes the first child because a node keeps a single string without
        // positions.
        const bool compactInside = frame.compact || !node.text.isEmpty();
        if (compactInside)
            appendEscaped(out, node.text);
        else
            out += QLatin1String("\r\n");
        // Pushed before the children, so that it is popped after the last of them and their
        // descendants.
        stack.push_back({frame.node, frame.depth, true, frame.compact, compactInside});
        // Children pushed in reverse so that the first is written first.
        std::vector<int> children;
        for (int child = node.firstChild; child >= 0; child = nodes_[size_t(child)].nextSibling)
            children.push_back(child);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, frame.depth + 1, false, compactInside, false});
    }
}

QString Document::ToText() const
{
    QString out;
    // The declaration is fixed and does not follow Encoding(), because ToBytes produces
    // windows-1252 whatever the source was.
    out += QLatin1String("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n");
    for (int child = nodes_.front().firstChild; child >= 0; child = nodes_[size_t(child)].nextSibling)
        WriteElement(out, child, 0);
    return out;
}

QByteArray Document::ToBytes() const
{
    // The references are made after escaping; the other way round their ampersands would be
    // escaped too.
    return ToAnsiWithCharRefs(ToText());
}

void Document::SaveToFile(const QString& path) const
{
    WriteWholeFile(path, ToBytes());
}

} // namespace xml
