#pragma once
// Small builders for selection trees and stored selections in tests.

#include "selection/NodeTable.h"
#include "selection/SelectionModel.h"

#include "basis/DateTime.h"

#include <QString>
#include <QStringList>

namespace seltest {

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The field list the tests use: texts, a date, numbers and a type letter of its own.
inline QStringList kundenFields()
{
    return {u("Ort=KUNDEN.ORT Char"),       u("Name=KUNDEN.NAME Char"),   u("Datum=KUNDEN.DATUM Date"),
            u("Betrag=KUNDEN.BETRAG Float"), u("Nr=KUNDEN.NR Integer"),     u("Status=KUNDEN.STATUS Smallint"),
            u("Mein Ort=KUNDEN.ORT2 Char")};
}

// A model with a new tree (groups 1, 2, 3) and the Kunden field list.
inline void startTree(TSelectionModel& model)
{
    model.FieldList.SetLines(kundenFields());
    model.NewTree();
}

// Adds a condition below `parentId` the way the editor does and returns its ID.
inline int addCondition(TSelectionModel& model, int parentId, const QString& label, const QString& value)
{
    model.AddNode(model.NextConditionKey, parentId, label, QString::number(model.NextConditionKey), value,
                  u("NEIN"));
    ++model.NextConditionKey;
    return model.NodeTable().FieldByName(NodeFields::ID)->AsInteger();
}

inline int addSort(TSelectionModel& model, const QString& alias, const QString& direction)
{
    model.AddNode(model.NextSortKey, model.SortGroupId, alias, QString::number(model.NextSortKey), direction,
                  u("NEIN"));
    ++model.NextSortKey;
    return model.NodeTable().FieldByName(NodeFields::ID)->AsInteger();
}

// A settings node below the settings group.
inline int addSetting(TSelectionModel& model, const QString& caption, const QString& name, const QString& value)
{
    model.AddNode(0, model.SettingsGroupId, caption, name, value, u("NEIN"));
    return model.NodeTable().FieldByName(NodeFields::ID)->AsInteger();
}

inline QString nodeText(TSelectionModel& model, int id, const QString& field)
{
    return model.NodeText(model.FindNodeById(id), field);
}

// Appends a stored selection to the model's list and posts it (no handlers attached).
inline void appendSelection(TSelectionModel& model, const QString& name, const QString& definition,
                            const QString& aendBed = QString(), TDateTime aendDatum = 0)
{
    ds::MemTable& list = model.SelectionList();
    list.Append();
    list.FieldByName(SelectionFields::Bezeichnung)->SetAsString(name);
    list.FieldByName(SelectionFields::Definition)->SetAsString(definition);
    if (!aendBed.isEmpty())
        list.FieldByName(SelectionFields::AendBed)->SetAsString(aendBed);
    if (aendDatum != 0)
        list.FieldByName(SelectionFields::AendDatum)->SetAsDateTime(aendDatum);
    list.Post();
}

// The DEFINITION text of the model's current tree, as saving writes it.
inline QString definitionOf(TSelectionModel& model)
{
    model.SavingQuietly = true;
    ds::MemTable& list = model.SelectionList();
    list.Append();
    model.SaveCurrentSelection();
    const QString definition = list.FieldByName(SelectionFields::Definition)->AsString();
    list.Cancel();
    model.SavingQuietly = false;
    return definition;
}

// A stored tree whose settings nodes "Kennwort", "Benutzer" and "Datenbank" are
// named after the connection's credentials (in letter cases of their own), each with a
// value "aus-der-Datei-n" as an older file may carry it, beside the setting Modus = 1.
inline QString definitionNamingTheCredentials()
{
    TSelectionModel model;
    startTree(model);
    model.AddNode(0, model.SettingsGroupId, QStringLiteral("Kennwort"), QStringLiteral("Kennwort1"),
                  QStringLiteral("aus-der-Datei-1"), QStringLiteral("NEIN"));
    model.AddNode(0, model.SettingsGroupId, QStringLiteral("Benutzer"), QStringLiteral("Kennwort2"),
                  QStringLiteral("aus-der-Datei-2"), QStringLiteral("NEIN"));
    model.AddNode(0, model.SettingsGroupId, QStringLiteral("Datenbank"), QStringLiteral("Kennwort3"),
                  QStringLiteral("aus-der-Datei-3"), QStringLiteral("NEIN"));
    model.AddNode(0, model.SettingsGroupId, QStringLiteral("Modus"), QStringLiteral("Modus"), QStringLiteral("1"),
                  QStringLiteral("NEIN"));
    QString definition = definitionOf(model);
    // The model no longer writes such values, so the names are put in afterwards.
    definition.replace(QStringLiteral("Kennwort1"), QStringLiteral("dbPassword"));
    definition.replace(QStringLiteral("Kennwort2"), QStringLiteral("DBUSERNAME"));
    definition.replace(QStringLiteral("Kennwort3"), QStringLiteral("databasename"));
    return definition;
}

// A selection file holding that tree as its one selection "Kunden".
inline void writeSelectionNamingTheCredentials(const QString& path)
{
    TSelectionModel writer;
    writer.FieldList.SetLines(kundenFields());
    appendSelection(writer, QStringLiteral("Kunden"), definitionNamingTheCredentials());
    writer.SaveSelectionsXml(path, QStringLiteral("Selektion"), writer.SelectionList());
}

// Labels of the nodes in tree order, for compact comparisons.
inline QStringList labelsInTreeOrder(TSelectionModel& model)
{
    QStringList labels;
    for (const ds::Bookmark node : model.NodeTable().Tree().TreeOrder())
        labels << model.NodeText(node, NodeFields::Bezeichnung);
    return labels;
}

} // namespace seltest
