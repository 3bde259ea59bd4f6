#pragma once
// The dataset text: a whole data set (its field list and all records) as one text,
// and back into an in-memory table.
//
// The text is 8-bit: its characters are the Windows-1252 characters (the field mark
// A6 is U+00A6, the record mark FF is U+00FF); files convert with the basis codec at
// their boundary.
//
//   header:  for each field  NAME=CODE A6,  then FF CR LF
//   record:  for each field  CELL A6,       then FF CR LF
//
// Codes: "C" + (length + 1) text, "S" small integer and word, "I" integer, "B" Boolean,
// "F" float and currency, "D" date, time and date-time, "M" memo and formatted memo;
// every other type has an empty code and no cells. Cells: texts unchanged, integers as
// decimal digits, floats as their field text (the locale's decimal separator), dates
// as "dd.mm.yyyy" plus " hh:mm:ss" unless midnight, Booleans "1" / "0".
//
// Both functions suspend the data set's controls while they work and resume them on
// every path out; exceptions of the data set pass to the caller afterwards.

#include "platform/dataset/DataSet.h"
#include "platform/dataset/MemTable.h"

#include <QString>

// The property grid's own dialect: auto-increment fields carry the code "A" (and a
// cell of digits), and a text too long for its field is cut to the field's length
// instead of ending the read.
struct DatasetTextOptions {
    bool autoIncCode = false;
    bool cutLongTexts = false;
};

// The text of an open data set: its rows as First / Next walk them (a MemTable with an
// active filter or tree view gives the rows it shows). The data set stays on its last
// record.
QString DataSetToString(ds::DataSet& dataSet, DatasetTextOptions options = {});

// Replaces the table's records - and, when the table is closed, its structure - by the
// text's content. The table is open, filter off, on its first record afterwards.
// Header names without a field of an open table are skipped; cells beyond the header
// entries are ignored, missing cells leave their fields empty. Malformed text never
// fails by itself.
void StringToMemTable(ds::MemTable& table, const QString& text, DatasetTextOptions options = {});
