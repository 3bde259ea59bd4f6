#pragma once
// Selection files: a data set as an XML document and back.
//
//   KVRDATEN
//     METADATEN / Table TableName=... / FIELDDEF / FIELD NAME TYPE SIZE   (per field)
//               [Stringliste Name="DATENBANKFELDER"]
//     DATEN     / Table TableName=... / ROW field=value ...              (per record)
//               [Stringliste Name="DATENBANKFELDER" / ROW 0="line" 1=... (per line)]
//
// The same layout keeps the tree of one stored selection inside its DEFINITION
// field (table name "Definition", no field list).

#include "selection/FieldList.h"

#include "platform/dataset/DataSet.h"

#include <QString>

// The TYPE word of a field type; empty for types the files do not name.
QString TypeWordOf(ds::FieldType type);

// The document of all records of `data` under `tableName`. With a file name, the
// field list (when it has lines) is included and the document is written to the file:
// whole or not at all (throws Exception when it cannot be written; the old file is
// then unchanged). Under the table name "Definition" the default-filter nodes are
// left out. The cursor of `data` does not move; the user interface keeps painting
// between records.
QString SaveSelectionsXml(const QString& fileName, const QString& tableName, ds::DataSet& data,
                          const TFieldList* fieldList);

enum class SelectionsReadResult {
    Read,          // records appended (possibly none)
    NoSource,      // no file of that name, or neither file name nor text
    UnknownFormat, // not XML, or no KVRDATEN element
    NoData,        // no DATEN element, or no Table in it
};

// Appends the rows of the document (the file, or `text` when the file name is empty)
// to `data`; when the document has a field list, `fieldList` (if given) gets its lines.
// Shows no message. `error` receives the reason of UnknownFormat. The document is
// checked whole before the first record is appended.
SelectionsReadResult ReadSelectionsXml(const QString& fileName, const QString& text, ds::DataSet& data,
                                       TFieldList* fieldList, QString* error = nullptr);

// ReadSelectionsXml with the editor's message for an unknown format ("XML-Fehler",
// naming the file); true when records were read.
bool LoadSelectionsXml(const QString& fileName, const QString& text, ds::DataSet& data, TFieldList* fieldList);

// The editor's message text for a document of unknown format.
QString UnknownFormatMessage(const QString& fileName);
