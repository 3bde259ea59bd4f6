/*
 * Checks how xml::Document turns bytes or text into an element tree and back again. The reader
 * tests parse with Read and inspect the tree through Element handles; malformed input must throw
 * and leave no root. The writer tests build trees with AddRoot, AddChild and AddAttribute, or read
 * one, and then examine the output of ToText, ToBytes and SaveToFile. Several feed that output
 * into a second document, because values have to survive the round trip unchanged. SaveToFile
 * reports failure by exception, LoadFromFile by its result and an error text.
 */
#include "platform/xml/XmlDocument.h"

#include "basis/Exceptions.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ------------------------------------------------------------------ reading

TEST(XmlReader, AcceptsWhatSelectionFilesHold)
{
    // Digit-named attributes, line breaks and tabs inside values, single quotes,
    // a value without quotes, and names in any letter case.
    const QByteArray bytes =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
        "<kvrdaten>\r\n"
        "  <DATEN>\r\n"
        "    <Stringliste Name=\"DATENBANKFELDER\">\r\n"
        "      <ROW 0=\"Kunde=KUNDEN.NAME Char\"/>\r\n"
        "      <ROW 1='Ort=KUNDEN.ORT Char'/>\r\n"
        "    </stringliste>\r\n"
        "    <Table TableName=Selektion>\r\n"
        "      <ROW Wert=\"a\r\n\tb\nc\rd  e\"/>\r\n"
        "    </TABLE>\r\n"
        "  </Daten>\r\n"
        "</KVRDATEN>\r\n";
    xml::Document doc;
    QString error;
    ASSERT_NO_THROW(doc.Read(bytes));

    // Lookups ignore letter case while Name() keeps the spelling of the start tag, so asking for
    // KVRDATEN finds an element called "kvrdaten". End tags in the input differ in case from their
    // start tags as well.
    xml::Element root = doc.FindElement(u"KVRDATEN");
    ASSERT_TRUE(root);
    EXPECT_EQ(root.Name(), u8("kvrdaten"));
    xml::Element daten = root.FindDescendant(u"daten");
    ASSERT_TRUE(daten);
    const auto rows = daten.FirstChildNamed(u"STRINGLISTE").Children();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].AttributeValue(u"0"), u8("Kunde=KUNDEN.NAME Char"));
    EXPECT_EQ(rows[1].Attributes().at(0).name, u8("1"));
    EXPECT_EQ(rows[1].Attributes().at(0).value, u8("Ort=KUNDEN.ORT Char"));

    xml::Element table = daten.FirstChildNamed(u"table");
    EXPECT_EQ(table.AttributeValue(u"tablename"), u8("Selektion"));
    // Line breaks and tabs in the value come back exactly as written. A standard XML parser would
    // normalize them to blanks, so this reader departs from the standard on purpose of the data it
    // must hold.
    EXPECT_EQ(table.FirstChild().AttributeValue(u"WERT"), u8("a\r\n\tb\nc\rd  e"));
    EXPECT_EQ(doc.Encoding(), u8("windows-1252"));
}

TEST(XmlReader, ResolvesEntitiesAndKeepsUnknownOnesAsWritten)
{
    struct Case {
        const char* written;
        QString read;
    };
    // Decimal 321 and hex 141 are the same character. References that name no valid character stay
    // as text: 0, the surrogate D800, and 1114112, which is one past the last code point 10FFFF.
    // Entity names respect case, so &AMP; is unknown. Resolved text is not scanned again:
    // &amp;amp; yields &amp; and stops there.
    const Case cases[] = {
        {"&amp;&lt;&gt;&apos;&quot;", u8("&<>'\"")},
        {"&#321;&#x141;&#X141;", u8("ŁŁŁ")},
        {"&#128512;", u8("😀")},
        {"&nbsp; &AMP; &foo", u8("&nbsp; &AMP; &foo")},
        {"&#0; &#xD800; &#1114112; &#x; &#12a;", u8("&#0; &#xD800; &#1114112; &#x; &#12a;")},
        {"a & b; c &", u8("a & b; c &")},
        {"&amp;amp;", u8("&amp;")},
    };
    for (const Case& c : cases) {
        xml::Document doc;
        // The same text is placed in an attribute and in the element's content, so both ways
        // through the reader must resolve it alike.
        const QByteArray bytes = QByteArray("<R v=\"") + c.written + "\">" + c.written + "</R>";
        ASSERT_NO_THROW(doc.Read(bytes)) << c.written;
        EXPECT_EQ(doc.Root().AttributeValue(u"v"), c.read) << c.written;
        EXPECT_EQ(doc.Root().Text(), c.read) << c.written;
    }
}

TEST(XmlReader, DecodesByDeclaredEncoding)
{
    struct Case {
        QByteArray bytes;
        QString value;
    };
    // Without a declaration or byte order mark the bytes are read as windows-1252, as the second
    // row shows. A mark at the start selects UTF-8 or UTF-16 by itself. The UTF-16 row gives its
    // length because a plain literal would end at the first zero byte: 2 bytes of mark and ten
    // characters of 2 bytes make 22. Its bytes 41 01 are U+0141.
    const Case cases[] = {
        // windows-1252: 80 is the euro sign, E4 a-umlaut, A6 and FF the framework's marks.
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><R v=\"\x80\xE4\xA6\xFF\"/>", u8("€ä¦ÿ")},
        {"<R v=\"\x80\xE4\"/>", u8("€ä")},
        {"<?xml version='1.0' encoding='UTF-8'?><R v=\"\xE2\x82\xAC\xC3\xA4\"/>", u8("€ä")},
        {"\xEF\xBB\xBF<R v=\"\xC5\x81\"/>", u8("Ł")},
        {QByteArray("\xFF\xFE<\0R\0 \0v\0=\0\"\0A\x01\"\0/\0>\0", 22), u8("Ł")},
    };
    for (const Case& c : cases) {
        xml::Document doc;
        QString error;
        ASSERT_NO_THROW(doc.Read(c.bytes)) << c.bytes.toStdString();
        EXPECT_EQ(doc.Root().AttributeValue(u"v"), c.value) << c.bytes.toStdString();
    }
}

TEST(XmlReader, RefusesMalformedDocumentsWithoutKeepingAnything)
{
    const char* cases[] = {
        "",
        "just text",
        "<?xml version=\"1.0\"?>",
        "<KVRDATEN><DATEN>",
        "<KVRDATEN><DATEN></KVRDATEN>",
        "<A></B>",
        "</A>",
        "<A v=\"unterminated/>",
        "<A v></A>",
        "<A =\"x\"/>",
        "<A><!-- open comment </A>",
        "<A><![CDATA[ open </A>",
        "<A><?pi never closed </A>",
        "<!DOCTYPE A [ <!ENTITY x \"y\"> <A/>",
        "<>",
        "<A",
        "<A v=\"1\"",
        "<KVRDATEN><DATEN><Table><ROW NAME=\"x\"",
    };
    for (const char* text : cases) {
        xml::Document doc;
        // Caught by hand rather than with EXPECT_THROW, since the message and the id are examined
        // as well. The message has to begin with the line, and the id is the same for every kind
        // of malformed input.
        try {
            doc.Read(QByteArray(text));
            ADD_FAILURE() << "read: " << text;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Zeile "))) << text;
            EXPECT_EQ(e.id(), QStringLiteral("xml_1")) << text;
        }
        // Inputs such as "<KVRDATEN><DATEN>" fail only after elements have been opened, so a
        // half-built tree must be dropped before the exception leaves Read.
        EXPECT_FALSE(doc.Root()) << text;
    }
}

TEST(XmlReader, SkipsCommentsDeclarationsAndProcessingInstructions)
{
    // The ">" inside the comment and the one inside the DOCTYPE brackets must not end those
    // constructs early. CDATA content is taken literally, so its &amp; stays, and it joins the
    // text on both sides of it. Text after the root element is ignored.
    const QByteArray bytes =
        "<?xml version=\"1.0\"?><!DOCTYPE KVRDATEN [ <!ELEMENT x (y)> ]>"
        "<!-- a > b --><KVRDATEN><?pi x?><A>x<![CDATA[<&amp;>]]>y</A></KVRDATEN> trailing";
    xml::Document doc;
    ASSERT_NO_THROW(doc.Read(bytes));
    EXPECT_EQ(doc.Root().Name(), u8("KVRDATEN"));
    EXPECT_EQ(doc.FindElement(u"a").Text(), u8("x<&amp;>y"));
}

TEST(XmlReader, HandlesDeepNestingAndHugeValues)
{
    // At this depth, code that recurses once per level could exhaust the call stack, whether in
    // reading, searching, writing or destroying the tree.
    constexpr int depth = 200000;
    QByteArray deep;
    for (int i = 0; i < depth; ++i)
        deep += "<e>";
    deep += "<leaf/>";
    for (int i = 0; i < depth; ++i)
        deep += "</e>";
    xml::Document doc;
    ASSERT_NO_THROW(doc.Read(deep));
    EXPECT_TRUE(doc.FindElement(u"leaf"));
    EXPECT_FALSE(doc.FindElement(u"missing"));
    const QString text = doc.ToText();
    EXPECT_GT(text.size(), deep.size());
    // Indentation has to be limited for this to hold. Two blanks per level without a limit would
    // come to about 80 billion characters over the start and end tags, while the bound is about
    // 140 million.
    EXPECT_LT(text.size(), 100 * deep.size());

    const QByteArray big(8 * 1024 * 1024, 'x');
    // Reads into the document that still holds the deep tree, so Read must replace the old
    // content: Root() has to be the new R element.
    ASSERT_NO_THROW(doc.Read("<R v=\"" + big + "\"/>"));
    EXPECT_EQ(doc.Root().AttributeValue(u"v").size(), big.size());
}

// ------------------------------------------------------------------ writing

TEST(XmlWriter, WritesDeclarationIndentedElementsAndEscapedAttributes)
{
    xml::Document doc;
    xml::Element root = doc.AddRoot(u8("KVRDATEN"));
    xml::Element table = root.AddChild(u8("Table"));
    table.AddAttribute(u8("TableName"), u8("Selektion"));
    xml::Element row = table.AddChild(u8("ROW"));
    row.AddAttribute(u8("0"), u8("a&b<c>d'e\"f"));
    row.AddAttribute(u8("Wert"), u8("x\r\ny"));
    // Attributes appear in the order they were added and each level indents by two blanks. The
    // five special characters are escaped, but CR LF inside a value is written raw, which works
    // because the reader does not normalize it.
    EXPECT_EQ(doc.ToText(),
              u8("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
                "<KVRDATEN>\r\n"
                "  <Table TableName=\"Selektion\">\r\n"
                "    <ROW 0=\"a&amp;b&lt;c&gt;d&apos;e&quot;f\" Wert=\"x\r\ny\"/>\r\n"
                "  </Table>\r\n"
                "</KVRDATEN>\r\n"));
}

TEST(XmlWriter, ValuesSurviveWritingAndReading)
{
    // A complete document serves as one of the values. Its own escapes must be escaped once more,
    // &quot; becoming &amp;quot;, or the inner markup would come back altered.
    xml::Document inner;
    inner.AddRoot(u8("KVRDATEN")).AddChild(u8("ROW")).AddAttribute(u8("Bezeichnung"), u8("Ort \"x\" & <y>"));
    const QString values[] = {
        u8("plain"),
        u8("\"quoted\" and 'single' & <tags>"),
        u8("line\r\nbreak\ttab\rcr\nlf  two blanks "),
        u8("€ ä ¦ ÿ Ł 😀 中"),
        QString(QChar(0)) + u8("\x01\x1f control"),
        u8("&amp; stays &amp;"),
        inner.ToText(),
    };
    for (const QString& value : values) {
        xml::Document doc;
        doc.AddRoot(u8("R")).AddAttribute(u8("v"), value);
        xml::Document back;
        // The two round trips differ: ToBytes goes through windows-1252, where Ł needs a character
        // reference, while ToText stays in Unicode.
        ASSERT_NO_THROW(back.Read(doc.ToBytes())) << value.toStdString();
        EXPECT_EQ(back.Root().AttributeValue(u"v"), value) << value.toStdString();
        ASSERT_NO_THROW(back.ReadText(doc.ToText()));
        EXPECT_EQ(back.Root().AttributeValue(u"v"), value) << value.toStdString();
    }
}

TEST(XmlWriter, ElementTextSurvivesBesideChildren)
{
    xml::Document doc;
    ASSERT_NO_THROW(doc.Read("<R><a>x <b>y<c/></b> z</a><d>\r\n w</d></R>"));
    const QString text = doc.ToText();
    xml::Document back;
    ASSERT_NO_THROW(back.ReadText(text));
    // Text() joins the element's own pieces, "x " and " z", which gives two blanks, and leaves out
    // the "y" that belongs to b. Any indentation written between them would show up here as extra
    // text.
    EXPECT_EQ(back.FindElement(u"a").Text(), u8("x  z"));
    EXPECT_EQ(back.FindElement(u"b").Text(), u8("y"));
    EXPECT_EQ(back.FindElement(u"d").Text(), u8("\r\n w"));
    EXPECT_TRUE(back.FindElement(u"c"));
    // Writing the tree that was read back must give the identical text, so repeated saving does
    // not let blanks pile up.
    EXPECT_EQ(back.ToText(), text);
}

TEST(XmlWriter, EncodesWhatWindows1252CannotHoldAsCharacterReferences)
{
    xml::Document doc;
    doc.AddRoot(u8("R")).AddAttribute(u8("v"), u8("€äŁ😀"));
    const QByteArray bytes = doc.ToBytes();
    // The euro sign and ä have single bytes in windows-1252 and stay as such. The emoji is a
    // surrogate pair in the QString but must become one reference, 128512, not two.
    EXPECT_TRUE(bytes.contains("v=\"\x80\xE4&#321;&#128512;\"")) << bytes.toStdString();
    // A lone surrogate is no character, and the reader would leave a reference to it unresolved.
    // It is written as U+FFFD, the replacement character, which is 65533.
    EXPECT_EQ(xml::ToAnsiWithCharRefs(QString(QChar(0xD800))), QByteArray("&#65533;"));
}

TEST(XmlWriter, SavesWholeFileOrFailsLeavingTheOldOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u8("sel.sel"));
    xml::Document doc;
    doc.AddRoot(u8("KVRDATEN")).AddAttribute(u8("v"), u8("first"));
    doc.SaveToFile(path);
    xml::Document second;
    second.AddRoot(u8("KVRDATEN")).AddAttribute(u8("v"), u8("second"));
    second.SaveToFile(path);

    xml::Document back;
    QString error;
    ASSERT_TRUE(back.LoadFromFile(path, &error)) << error.toStdString();
    EXPECT_EQ(back.Root().AttributeValue(u"v"), u8("second"));
    // Hidden files are listed too, so a temporary file left behind by either save would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u8("sel.sel")});

    // SaveToFile does not create missing directories; it throws instead.
    EXPECT_THROW(doc.SaveToFile(dir.filePath(u8("missing/sub/sel.sel"))), Exception);
    // A directory in the way cannot be replaced by a file.
    QDir(dir.path()).mkdir(u8("taken"));
    EXPECT_THROW(doc.SaveToFile(dir.filePath(u8("taken"))), Exception);
    // A missing file makes LoadFromFile return false with a text in error, and nothing is thrown.
    EXPECT_FALSE(back.LoadFromFile(dir.filePath(u8("nothing.sel")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
