#include "platform/dataset/ToolDataSetToString.h"

#include "basis/Codec.h"
#include "basis/DateTime.h"
#include "basis/TextHelpers.h"

#include <vector>

using ds::DataSet;
using ds::Field;
using ds::FieldType;
using ds::MemTable;

namespace {

const QChar kCR{0x000D};
const QChar kLF{0x000A};

// The header code of a field type; empty for the types the text cannot carry.
QString typeCode(const Field& field, const DatasetTextOptions& options)
{
    switch (field.DataType()) {
    case FieldType::AutoInc:
        if (options.autoIncCode)
            return QStringLiteral("A");
        break;
    case FieldType::String: return QStringLiteral("C") + QString::number(field.DataSize());
    case FieldType::SmallInt:
    case FieldType::Word: return QStringLiteral("S");
    case FieldType::Integer: return QStringLiteral("I");
    case FieldType::Boolean: return QStringLiteral("B");
    case FieldType::Float:
    case FieldType::Currency: return QStringLiteral("F");
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: return QStringLiteral("D");
    case FieldType::Memo:
    case FieldType::FmtMemo: return QStringLiteral("M");
    default: break;
    }
    return QString();
}

void appendCell(QString& line, const Field& field, const DatasetTextOptions& options)
{
    switch (field.DataType()) {
    case FieldType::AutoInc:
        if (!options.autoIncCode)
            return;
        line += field.AsString();
        break;
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::SmallInt:
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency:
        line += field.AsString();
        break;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        if (!field.IsNull())
            line += DateTimeToStr(field.AsDateTime());
        break;
    case FieldType::Boolean:
        line += field.AsBoolean() ? QLatin1Char('1') : QLatin1Char('0');
        break;
    default:
        return; // no cell, not even the mark
    }
    line += FieldMark;
}

void appendLineEnd(QString& text)
{
    text += RecordMark;
    text += kCR;
    text += kLF;
}

// One field definition per header entry of a closed table. Entries whose name is
// empty or already defined add nothing, and so does every entry past the most
// definitions a data set can hold.
void defineFieldsFromHeader(MemTable& table, const QStringList& header, const DatasetTextOptions& options)
{
    table.DestroyFields();
    ds::FieldDefList& defs = table.FieldDefs();
    defs.Clear();
    for (const QString& entry : header) {
        const QString name = TextBefore(entry, QLatin1Char('='));
        const QString code = TextAfter(entry, QLatin1Char('='));
        if (name.trimmed().isEmpty() || code.isEmpty() || defs.IndexOf(name) >= 0 || defs.Count() >= ds::kMaxFieldDefs)
            continue;
        switch (code.at(0).unicode()) {
        case 'C': defs.Add(name, FieldType::String, std::max(0, TextToInt(code.mid(1, 3)))); break;
        case 'S': defs.Add(name, FieldType::SmallInt); break;
        case 'I': defs.Add(name, FieldType::Integer); break;
        case 'F': defs.Add(name, FieldType::Float); break;
        case 'M': defs.Add(name, FieldType::Memo); break;
        case 'B': defs.Add(name, FieldType::Boolean); break;
        case 'D': defs.Add(name, FieldType::DateTime); break;
        case 'A':
            if (options.autoIncCode)
                defs.Add(name, FieldType::AutoInc);
            break;
        default: break;
        }
    }
}

// A float cell carries the decimal separator of the locale it was written in, and
// never a thousands separator: a comma is read as the decimal point wherever the
// text is read.
double floatCell(const QString& cell)
{
    QString text = cell;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0 && !text.contains(QLatin1Char('.')))
        text[comma] = QLatin1Char('.');
    return TextToFloat(text);
}

void assignCell(Field& field, const QString& cell, const DatasetTextOptions& options)
{
    switch (field.DataType()) {
    case FieldType::String:
        if (options.cutLongTexts && field.Size() > 0 && cell.size() > field.Size())
            field.SetAsString(cell.left(field.Size()));
        else
            field.SetAsString(cell);
        break;
    case FieldType::Memo:
    case FieldType::FmtMemo:
        field.SetAsString(cell);
        break;
    case FieldType::SmallInt:
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        field.SetAsInteger(TextToInt(cell));
        break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        field.SetAsFloat(floatCell(cell));
        break;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        if (cell.isEmpty())
            field.Clear();
        else
            field.SetAsDateTime(TextToDateTime(cell));
        break;
    case FieldType::Boolean:
        field.SetAsBoolean(cell == QLatin1String("1"));
        break;
    default:
        break;
    }
}

void postPending(MemTable& table)
{
    if (table.State() == ds::DataSetState::Insert || table.State() == ds::DataSetState::Edit)
        table.Post();
}

bool isLineEnd(QChar ch)
{
    return ch == kCR || ch == kLF || ch == RecordMark;
}

} // namespace

QString DataSetToString(DataSet& dataSet, DatasetTextOptions options)
{
    QString result;
    ds::ControlsDisabler suspended(dataSet);
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const Field& field = *dataSet.Fields(i);
        const QString code = typeCode(field, options);
        if (!code.isEmpty())
            result += field.FieldName() + QLatin1Char('=') + code;
        result += FieldMark;
    }
    appendLineEnd(result);

    dataSet.First();
    QString line;
    while (!dataSet.Eof()) {
        line.clear();
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            appendCell(line, *dataSet.Fields(i), options);
        result += line;
        appendLineEnd(result);
        dataSet.Next();
    }
    return result;
}

namespace {

void readDataSetText(MemTable& table, const QString& text, const DatasetTextOptions& options)
{
    const qsizetype length = text.size();

    // The header: entries end at each field mark; the first record mark ends the line.
    QStringList header;
    qsizetype pos = 0;
    qsizetype entryStart = 0;
    for (; pos < length && text.at(pos) != RecordMark; ++pos) {
        if (text.at(pos) == FieldMark) {
            header << text.mid(entryStart, pos - entryStart);
            entryStart = pos + 1;
        }
    }

    if (!table.Active())
        defineFieldsFromHeader(table, header, options);
    table.SetFiltered(false);
    if (table.Active())
        table.EmptyTable();
    if (!table.Active())
        table.Open();

    // Cells belong to the header entries that name a field; an empty entry stands for
    // a field the writer had no code for, and such a field never has a cell.
    std::vector<Field*> cellFields;
    for (const QString& entry : header)
        if (!entry.isEmpty())
            cellFields.push_back(table.FindField(TextBefore(entry, QLatin1Char('='))));
    const int cellCount = static_cast<int>(cellFields.size());

    qsizetype cellStart = pos;
    int counter = 0;
    for (qsizetype i = pos; i < length; ++i) {
        const QChar ch = text.at(i);
        if (ch == RecordMark) {
            postPending(table);
            while (i + 1 < length && isLineEnd(text.at(i + 1)))
                ++i;
            cellStart = i + 1;
            counter = 0;
        } else if (ch == FieldMark) {
            if (counter < cellCount) {
                if (counter == 0)
                    table.Append();
                if (Field* field = cellFields[static_cast<size_t>(counter)])
                    assignCell(*field, text.mid(cellStart, i - cellStart), options);
                ++counter;
            }
            cellStart = i + 1;
        }
    }
    postPending(table);
    table.First();
}

} // namespace

void StringToMemTable(MemTable& table, const QString& text, DatasetTextOptions options)
{
    ds::ControlsDisabler suspended(table);
    try {
        readDataSetText(table, text, options);
    } catch (...) {
        // The record the failing cell belonged to is dropped, so that the caller finds
        // the table in browse state with every complete record read so far.
        if (table.State() == ds::DataSetState::Insert || table.State() == ds::DataSetState::Edit) {
            try {
                table.Cancel();
            } catch (...) {
            }
        }
        throw;
    }
}
