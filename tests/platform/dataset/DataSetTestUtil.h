#pragma once
// Small fixtures for the data set tests: tables built from field lists, rows added
// through the data set's own append/post, a link that records what it was told.

#include "platform/dataset/DataSource.h"
#include "platform/dataset/MemTable.h"

#include <QStringList>

#include <initializer_list>
#include <memory>

namespace dstest {

inline std::unique_ptr<ds::MemTable> MakeTable(std::initializer_list<ds::FieldDef> defs, bool open = true)
{
    auto table = std::make_unique<ds::MemTable>();
    table->setObjectName(QStringLiteral("TA_Test"));
    for (const ds::FieldDef& def : defs)
        table->FieldDefs().Add(def);
    if (open)
        table->Open();
    return table;
}

// Appends one record through Append / SetValue / Post, values in field order.
inline void AddRow(ds::DataSet& dataSet, std::initializer_list<QVariant> values)
{
    dataSet.Append();
    int i = 0;
    for (const QVariant& value : values)
        dataSet.Fields(i++)->SetValue(value);
    dataSet.Post();
}

// The texts of one field over all rows, walked with First / Next.
inline QStringList Column(ds::DataSet& dataSet, const QString& field)
{
    QStringList out;
    dataSet.First();
    while (!dataSet.Eof()) {
        out << dataSet.FieldByName(field)->AsString();
        dataSet.Next();
    }
    return out;
}

// A data link that writes each notification it receives into a log.
class RecordingLink : public ds::DataLink {
public:
    QStringList log;
    std::function<void()> onUpdateData;

protected:
    void ActiveChanged() override { log << QStringLiteral("active"); }
    void DataSetChanged() override { log << QStringLiteral("changed"); }
    void DataSetScrolled(int) override { log << QStringLiteral("scrolled"); }
    void RecordChanged(ds::Field* field) override
    {
        log << (field ? QStringLiteral("record:") + field->FieldName() : QStringLiteral("record"));
    }
    void EditingChanged() override { log << (Editing() ? QStringLiteral("editing") : QStringLiteral("browsing")); }
    void UpdateData() override
    {
        log << QStringLiteral("update");
        if (onUpdateData)
            onUpdateData();
    }
    void FocusControl(ds::Field* field) override { log << QStringLiteral("focus:") + field->FieldName(); }
    void LayoutChanged() override { log << QStringLiteral("layout"); }
    void DisabledStateChanged(bool disabled) override
    {
        log << (disabled ? QStringLiteral("disabled") : QStringLiteral("enabled"));
    }
};

} // namespace dstest
