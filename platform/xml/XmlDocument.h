#pragma once
// A small XML document: a tolerant reader and a writer for the selection files.
//
// The reader accepts what those files hold and strict parsers refuse: attribute
// names that begin with a digit (<ROW 0="...">), line breaks and tabs inside
// attribute values (kept unchanged, never normalised), windows-1252 text, and
// attribute values without quotes. Entities other than the five predefined ones and
// character references stay in the text as they are written. Structure is checked:
// every element must be closed, and closed by its own name (letter case aside).
//
// The writer declares windows-1252; a character that the code page cannot hold is
// written as a character reference (&#321;), which the reader turns back into it.
//
// Elements live in one flat store owned by the document, so that neither reading nor
// freeing a deeply nested document recurses. An Element is a small handle that is
// valid as long as its document lives.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

namespace xml {

class Document;

struct Attribute {
    QString name;
    QString value;
};

class Element {
public:
    Element() = default;

    bool IsNull() const { return doc_ == nullptr; }
    explicit operator bool() const { return doc_ != nullptr; }
    bool operator==(const Element& other) const { return doc_ == other.doc_ && index_ == other.index_; }

    const QString& Name() const;
    // Case-insensitive comparison, as element names are read.
    bool IsNamed(QStringView name) const;
    const std::vector<Attribute>& Attributes() const;
    // The first attribute of that name (case-insensitive); nullptr when there is none.
    const QString* FindAttribute(QStringView name) const;
    QString AttributeValue(QStringView name) const { const QString* v = FindAttribute(name); return v ? *v : QString(); }
    // The character data directly inside the element (CDATA included).
    const QString& Text() const;

    Element Parent() const;
    Element FirstChild() const;
    Element NextSibling() const;
    std::vector<Element> Children() const;
    // The first direct child of that name (case-insensitive).
    Element FirstChildNamed(QStringView name) const;
    // The first element of that name below this one, depth first, this one excluded.
    Element FindDescendant(QStringView name) const;

    // Building. Attributes keep the order in which they are added.
    Element AddChild(const QString& name);
    void AddAttribute(const QString& name, const QString& value);
    void SetText(const QString& text);

private:
    friend class Document;
    Element(Document* doc, int index) : doc_(doc), index_(index) {}

    Document* doc_ = nullptr;
    int index_ = 0;
};

class Document {
public:
    Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    void Clear();

    // The invisible node above the top-level elements.
    Element DocumentNode() { return Element(this, 0); }
    // The first top-level element; null when the document has none.
    Element Root();
    // Adds a top-level element.
    Element AddRoot(const QString& name) { return DocumentNode().AddChild(name); }
    // The first element of that name anywhere in the document, depth first.
    Element FindElement(QStringView name) { return DocumentNode().FindDescendant(name); }

    // The encoding named in the declaration; the writer declares "windows-1252".
    const QString& Encoding() const { return encoding_; }

    // Reading replaces the content. On failure the document is empty and Exception
    // says what and where ("Zeile 3: ...").
    // Bytes: a UTF-8 or UTF-16 byte order mark, or a declaration naming UTF-8,
    // selects that encoding; everything else is read as windows-1252.
    void Read(QByteArrayView bytes);
    // An already decoded text, such as a document kept inside a field.
    void ReadText(QStringView text);
    // The file's bytes; also fails when the file cannot be read.
    void ReadFile(const QString& path);
    // For a caller that turns a failure into a result of its own: false with `error`.
    bool ParseText(QStringView text, QString* error = nullptr);
    bool LoadFromFile(const QString& path, QString* error = nullptr);

    // The document as text with its declaration; elements on lines of their own,
    // indented by two blanks, lines ending in CR LF.
    QString ToText() const;
    // ToText() in windows-1252, characters the code page lacks as character references.
    QByteArray ToBytes() const;
    // Writes ToBytes() whole or not at all (WriteWholeFile). Throws Exception when the
    // file cannot be written; an existing file is then unchanged.
    void SaveToFile(const QString& path) const;

private:
    friend class Element;
    template <typename Ch> friend class Parser;

    struct Node {
        QString name;
        std::vector<Attribute> attributes;
        QString text;
        int parent = -1;
        int firstChild = -1;
        int lastChild = -1;
        int nextSibling = -1;
    };

    int AddNode(int parent, QString name);
    void WriteElement(QString& out, int index, int depth) const;

    std::vector<Node> nodes_;
    QString encoding_;
};

// The five predefined entities for &, <, >, ' and "; every other character unchanged.
QString EscapeXml(QStringView text);
// Text in windows-1252 with character references for what the code page cannot hold.
QByteArray ToAnsiWithCharRefs(QStringView text);

} // namespace xml
