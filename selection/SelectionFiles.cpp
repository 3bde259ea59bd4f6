/*
 * Writes a record set and the field list as XML and reads them back. Under the root KVRDATEN,
 * METADATEN holds the field definitions and DATEN the rows. Reading uses DATEN alone and matches
 * attributes to fields by name, so the target set must already have its fields. ReadSelectionsXml
 * reports the outcome as a value and shows nothing; LoadSelectionsXml wraps it and adds the
 * message box for an unknown format.
 */
#include "selection/SelectionFiles.h"

#include "selection/NodeTable.h"

#include "platform/xml/XmlDocument.h"

#include "basis/TextIds.h"
#include "basis/TextHelpers.h"
#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "basis/Names.h"
#include "basis/WholeFile.h"

#include <QCoreApplication>
#include <QFileInfo>

using ds::FieldType;

namespace {

const QString kFieldListName = QStringLiteral("DATENBANKFELDER");

// Keeps the window painting during a long write without letting the user start
// another command meanwhile.
void keepPainting()
{
    // Without an application object, as in a plain command-line run, there is nothing to paint and
    // the call is skipped.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void addFieldDefinitions(xml::Element metadata, const QString& tableName, const ds::DataSet& data)
{
    xml::Element table = metadata.AddChild(QStringLiteral("Table"));
    table.AddAttribute(QStringLiteral("TableName"), tableName);
    xml::Element fieldDefs = table.AddChild(QStringLiteral("FIELDDEF"));
    for (int i = 0; i < data.FieldCount(); ++i) {
        const ds::Field* field = data.Fields(i);
        xml::Element def = fieldDefs.AddChild(QStringLiteral("FIELD"));
        def.AddAttribute(QStringLiteral("NAME"), field->FieldName());
        // A type TypeWordOf does not know is written with an empty TYPE.
        def.AddAttribute(QStringLiteral("TYPE"), TypeWordOf(field->DataType()));
        def.AddAttribute(QStringLiteral("SIZE"), QString::number(field->Size()));
    }
}

void addRows(xml::Element daten, const QString& tableName, const ds::DataSet& data)
{
    xml::Element table = daten.AddChild(QStringLiteral("Table"));
    table.AddAttribute(QStringLiteral("TableName"), tableName);
    const bool definition = SameName(tableName, QLatin1String("Definition"));
    // -1 switches the test below off, so rows with a default filter key are left out of the
    // Definition table only.
    const int feldname = definition ? data.FieldIndex(NodeFields::Feldname) : -1;
    const int rows = data.RecordCount();
    for (int row = 0; row < rows; ++row) {
        if (feldname >= 0 && IsDefaultFilterKey(data.RowValue(row, feldname).toString()))
            continue;
        xml::Element element = table.AddChild(QStringLiteral("ROW"));
        for (int i = 0; i < data.FieldCount(); ++i) {
            const ds::Field* field = data.Fields(i);
            // Blob fields appear in the field definitions but their values are not written. Memo
            // fields are written like other text.
            if (field->DataType() == FieldType::Blob)
                continue;
            const QString text = ds::ValueToText(field->DataType(), data.RowValue(row, i));
            // An empty value gets no attribute. On reading, a missing attribute leaves the field
            // untouched, so the new record keeps it as Append made it.
            if (!text.isEmpty())
                element.AddAttribute(field->FieldName(), text);
        }
        keepPainting();
    }
}

// Called twice per file: METADATEN gets only the list's name, DATEN the name and the lines.
void addFieldList(xml::Element parent, const TFieldList& fieldList, bool withLines)
{
    xml::Element list = parent.AddChild(QStringLiteral("Stringliste"));
    list.AddAttribute(QStringLiteral("Name"), kFieldListName);
    if (!withLines)
        return;
    const QStringList& lines = fieldList.Lines();
    // The attribute is named after the line's index, 0 for the first. fieldListLines ignores that
    // name and relies on the order of the rows.
    for (int i = 0; i < lines.size(); ++i)
        list.AddChild(QStringLiteral("ROW")).AddAttribute(QString::number(i), lines[i]);
}

} // namespace

QString TypeWordOf(FieldType type)
{
    switch (type) {
    case FieldType::String: return QStringLiteral("VARCHAR");
    case FieldType::SmallInt:
    // Word shares its type word with SmallInt, so the word alone does not lead back to one field
    // type.
    case FieldType::Word: return QStringLiteral("SMALLINT");
    case FieldType::Integer: return QStringLiteral("INTEGER");
    case FieldType::Boolean: return QStringLiteral("BOOLEAN");
    case FieldType::Float: return QStringLiteral("FLOAT");
    case FieldType::Date: return QStringLiteral("DATE");
    case FieldType::Time: return QStringLiteral("TIME");
    case FieldType::DateTime: return QStringLiteral("TIMESTAMP");
    case FieldType::AutoInc: return QStringLiteral("AUTOINC");
    case FieldType::Blob: return QStringLiteral("BLOB");
    case FieldType::Memo: return QStringLiteral("MEMO");
    default: return QString();
    }
}

QString SaveSelectionsXml(const QString& fileName, const QString& tableName, ds::DataSet& data,
                          const TFieldList* fieldList)
{
    // Holds until the function returns, so it also covers the events keepPainting lets through
    // after each row.
    ds::ControlsDisabler suspended(data);
    // The field list goes into files only; a caller who wants just the text, with an empty
    // fileName, gets the rows without it.
    const bool withFieldList = !fileName.isEmpty() && fieldList && !fieldList->IsEmpty();

    xml::Document doc;
    xml::Element root = doc.AddRoot(QStringLiteral("KVRDATEN"));
    xml::Element metadata = root.AddChild(QStringLiteral("METADATEN"));
    addFieldDefinitions(metadata, tableName, data);
    if (withFieldList)
        addFieldList(metadata, *fieldList, false);
    xml::Element daten = root.AddChild(QStringLiteral("DATEN"));
    addRows(daten, tableName, data);
    if (withFieldList)
        addFieldList(daten, *fieldList, true);

    const QString text = doc.ToText();
    // The file is written only once the whole text exists, so an exception while building it
    // leaves an existing file as it was. The caller gets the Unicode text, the file its ANSI form
    // with character references.
    if (!fileName.isEmpty())
        WriteWholeFile(fileName, xml::ToAnsiWithCharRefs(text));
    return text;
}

QString UnknownFormatMessage(const QString& fileName)
{
    return TextByIdFmt(QStringLiteral("Fehler: XML-Datei '%s' hat ein unbekanntes Format."),
                       QStringLiteral("selektion_236"), {fileName}, 0);
}

namespace {

void appendRecords(xml::Element table, ds::DataSet& data)
{
    ds::ControlsDisabler suspended(data);
    for (xml::Element row = table.FirstChild(); row; row = row.NextSibling()) {
        // Adds to the records data already holds; nothing is cleared first.
        data.Append();
        for (int i = 0; i < data.FieldCount(); ++i) {
            ds::Field* field = data.Fields(i);
            // The lookup goes from field to attribute, so an attribute without a matching field is
            // ignored.
            const QString* value = row.FindAttribute(field->FieldName());
            if (!value)
                continue;
            // A value the field cannot hold (a number out of its range) leaves the
            // field empty rather than losing the rest of the file.
            try {
                SetFieldText(*field, *value);
            } catch (const EAbort&) {
                // An abort is passed on and ends the load before Post, so the current record is
                // not posted and the rows after it are not read.
                throw;
            } catch (const Exception&) {
            }
        }
        data.Post();
    }
}

QStringList fieldListLines(xml::Element list)
{
    QStringList lines;
    // Takes each attribute's value whatever its name, so a row with two attributes gives two
    // lines.
    for (xml::Element row = list.FirstChild(); row; row = row.NextSibling())
        for (const xml::Attribute& attribute : row.Attributes())
            lines.append(attribute.value);
    return lines;
}

} // namespace

SelectionsReadResult ReadSelectionsXml(const QString& fileName, const QString& text, ds::DataSet& data,
                                       TFieldList* fieldList, QString* error)
{
    const bool fromText = fileName.isEmpty();
    // An empty fileName selects text as the source. Empty text or a missing file ends here, before
    // anything is parsed.
    if (fromText ? text.isEmpty() : !QFileInfo(fileName).isFile())
        return SelectionsReadResult::NoSource;

    xml::Document doc;
    QString parseError;
    const bool parsed = fromText ? doc.ParseText(text, &parseError) : doc.LoadFromFile(fileName, &parseError);
    xml::Element root = parsed ? doc.FindElement(u"KVRDATEN") : xml::Element();
    if (!root) {
        // Tells the two failures apart: the parser's own message, or well-formed XML without the
        // expected root.
        if (error)
            *error = parsed ? QStringLiteral("kein Element KVRDATEN") : parseError;
        return SelectionsReadResult::UnknownFormat;
    }
    xml::Element daten = root.FindDescendant(u"DATEN");
    // Only the first Table under DATEN is read.
    xml::Element table = daten ? daten.FirstChildNamed(u"Table") : xml::Element();
    // A file with definitions but no table leaves both data and fieldList untouched.
    if (!table)
        return SelectionsReadResult::NoData;

    appendRecords(table, data);
    // The caller's lines are replaced only if the file has a list; an empty Stringliste sets an
    // empty one.
    if (xml::Element list = daten.FirstChildNamed(u"Stringliste"); list && fieldList)
        fieldList->SetLines(fieldListLines(list));
    return SelectionsReadResult::Read;
}

bool LoadSelectionsXml(const QString& fileName, const QString& text, ds::DataSet& data, TFieldList* fieldList)
{
    const SelectionsReadResult result = ReadSelectionsXml(fileName, text, data, fieldList);
    if (result == SelectionsReadResult::UnknownFormat)
        MsgBox(QStringLiteral("!O"), QStringLiteral("XML-Fehler"),
               QStringLiteral("Fehler: XML-Datei '%s' hat ein unbekanntes Format."), QStringLiteral("selektion_236"),
               {fileName}, 0);
    // NoSource and NoData also give false, but without a message, so a caller who must tell them
    // apart needs ReadSelectionsXml.
    return result == SelectionsReadResult::Read;
}
