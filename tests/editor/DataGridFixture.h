/*
 * Turns rows written down in a test into the dataset text a property grid loads. Row fills a
 * NodeRow, and NodeImage puts the rows into a temporary table with the node table's layout and
 * converts it to text for SetFielddefsText. IDs and parents are passed on as given, without a
 * check, and the vector's order is the order in which the rows are stored. StyleTreeRows supplies
 * the tree that the unbound grid tests share.
 */
#pragma once
// Shared pieces of the property grid tests: node rows written as a text image the way
// the selection editor hands them to the grid, and a tree with a row of every style.

#include "editor/sDataGrid.h"
#include "selection/NodeTable.h"

#include "platform/dataset/MemTable.h"
#include "platform/dataset/ToolDataSetToString.h"

#include "basis/BasisDefs.h"
#include "tests/support/SettingsGuard.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// The values of one node row as plain data. A parent of 0 makes a top-level row; otherwise it is
// the ID of the row above it in the tree.
struct NodeRow {
    int id = 0;
    int parent = 0;
    QString bezeichnung;
    QString wert;
    QString feldname;
    QString button;
    QString readonlyFlag;
    QString liste;
    QString format;
    // "V" passes the grid's filter. An empty text does not, which is how row 27 of the style tree
    // is hidden.
    QString visible = QStringLiteral("V");
    QString mussfeld;
    // This and anzeige have no parameter in Row, so a test sets them on the finished row.
    QString vorgabe;
    QString anzeige;
};

// Texts left out stay empty, apart from visible, which is "V" unless the caller passes something
// else, an empty text included.
inline NodeRow Row(int id, int parent, const QString& bezeichnung, const QString& wert = {},
                   const QString& feldname = {}, const QString& button = {}, const QString& readonlyFlag = {},
                   const QString& liste = {}, const QString& format = {},
                   const QString& visible = QStringLiteral("V"), const QString& mussfeld = {})
{
    NodeRow row;
    row.id = id;
    row.parent = parent;
    row.bezeichnung = bezeichnung;
    row.wert = wert;
    row.feldname = feldname;
    row.button = button;
    row.readonlyFlag = readonlyFlag;
    row.liste = liste;
    row.format = format;
    row.visible = visible;
    row.mussfeld = mussfeld;
    return row;
}

// The dataset text of the rows in the node table's layout.
inline QString NodeImage(const std::vector<NodeRow>& rows)
{
    ds::MemTable table;
    DefineNodeTableFields(table.FieldDefs());
    table.CreateTable();
    table.Open();
    for (const NodeRow& row : rows) {
        // Sized by the table and not by the list below, so a field without a put keeps an invalid
        // QVariant.
        std::vector<QVariant> values(static_cast<size_t>(table.FieldCount()));
        const auto put = [&](const QString& field, const QVariant& value) {
            // The place is found by name, which keeps this independent of the order of the fields.
            // The name must belong to the node table, as the index is used as it comes.
            values[static_cast<size_t>(table.FieldIndex(field))] = value;
        };
        put(NodeFields::ID, row.id);
        put(NodeFields::Parent, row.parent);
        put(NodeFields::Bezeichnung, row.bezeichnung);
        put(NodeFields::Wert, row.wert);
        put(NodeFields::Feldname, row.feldname);
        put(NodeFields::Format, row.format);
        put(NodeFields::Vorgabe, row.vorgabe);
        put(NodeFields::Button, row.button);
        put(NodeFields::Visible, row.visible);
        put(NodeFields::ReadOnly, row.readonlyFlag);
        put(NodeFields::Mussfeld, row.mussfeld);
        put(NodeFields::Anzeige, row.anzeige);
        put(NodeFields::Liste, row.liste);
        table.AppendRow(values);
    }
    return DataSetToString(table);
}

// Three groups; below them one row per editor style, a read-only row, a mandatory
// row, a date row with an edit mask, a hidden row and a nested condition.
inline std::vector<NodeRow> StyleTreeRows()
{
    const QString ja = QStringLiteral("JA");
    const QString nein = QStringLiteral("NEIN");
    // The tens digit of a child's ID is its group, as in 21 to 27 under 2, but 22 hangs under 21,
    // which makes 21 a condition and a parent at once. There are 13 rows and the largest ID is 31;
    // tests rely on both numbers. Row 24 has "ja" in small letters and still counts as read-only.
    return {
        Row(1, 0, QStringLiteral("Einstellungen"), {}, QStringLiteral("4"), {}, ja),
        Row(11, 1, QStringLiteral("Kunde"), QStringLiteral("Meier"), QStringLiteral("KUNDE"), QStringLiteral("0"), nein),
        Row(12, 1, QStringLiteral("Aktiv"), ja, QStringLiteral("AKTIV"), QStringLiteral("1"), nein),
        Row(2, 0, QStringLiteral("Selektion"), {}, QStringLiteral("2000"), {}, ja),
        Row(21, 2, QStringLiteral("ORT ="), QStringLiteral("Berlin"), QStringLiteral("2001"), QStringLiteral("3"), nein,
         QStringLiteral("Berlin\r\nBonn")),
        Row(22, 21, QStringLiteral("UND PLZ ="), QStringLiteral("10115"), QStringLiteral("2002"), QStringLiteral("4"), nein),
        Row(23, 2, QStringLiteral("ODER KUNDENNR ="), QStringLiteral("17"), QStringLiteral("2003"), QStringLiteral("5"),
         nein, QStringLiteral("Dialog=KUNDEN\r\nReturn=KUNDENNR")),
        Row(24, 2, QStringLiteral("ODER STATUS ="), QStringLiteral("fest"), QStringLiteral("2004"), QStringLiteral("0"),
         QStringLiteral("ja")),
        Row(25, 2, QStringLiteral("ODER DATUM ="), QStringLiteral("24.12.2023"), QStringLiteral("2005"), QStringLiteral("0"),
         nein, {}, QStringLiteral("!09/09/0000;1;_")),
        Row(26, 2, QStringLiteral("ODER NAME ="), {}, QStringLiteral("2006"), QStringLiteral("0"), nein, {}, {},
         QStringLiteral("V"), QStringLiteral("M")),
        Row(27, 2, QStringLiteral("ODER VERSTECKT ="), QStringLiteral("x"), QStringLiteral("2007"), QStringLiteral("0"), nein,
         {}, {}, QString()),
        Row(3, 0, QStringLiteral("Sortierung"), {}, QStringLiteral("1000"), {}, ja),
        Row(31, 3, QStringLiteral("ORT"), QStringLiteral("steigend"), QStringLiteral("1000"), QStringLiteral("2"), nein,
         QStringLiteral("steigend\r\nfallend")),
    };
}
