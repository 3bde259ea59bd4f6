// The grid layout reader on arbitrary bytes, as a layout file loaded onto a
// grid that shows a small table: the grid keeps columns it can show, scales
// them and draws its cells.

#include "fuzz/FormFuzzSupport.h"

#include "basis/Exceptions.h"
#include "forms/sGrid.h"
#include "forms/sGridColumns.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/MemTable.h"
#include "platform/stream/ComponentStream.h"

#include <QAbstractItemModel>
#include <QDialog>

#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<ds::MemTable> customers()
{
    auto table = std::make_unique<ds::MemTable>();
    table->FieldDefs().Add(QStringLiteral("KUNDENNR"), ds::FieldType::Integer);
    table->FieldDefs().Add(QStringLiteral("NAME"), ds::FieldType::String, 30);
    table->FieldDefs().Add(QStringLiteral("BETRAG"), ds::FieldType::Float);
    table->CreateTable();
    table->Open();
    table->AppendRow({QVariant(1000), QVariant(QStringLiteral("Albers")), QVariant(12.5)});
    table->AppendRow({QVariant(1001), QVariant(QStringLiteral("Brandt")), QVariant(-3.0)});
    table->First();
    return table;
}

// Reads every cell and title the grid shows and walks the table once.
void useGrid(TsGrid& grid, ds::MemTable& table)
{
    QAbstractItemModel* model = grid.model();
    if (model) {
        for (int column = 0; column < model->columnCount(); ++column) {
            (void)model->headerData(column, Qt::Horizontal, Qt::DisplayRole);
            for (int row = 0; row < model->rowCount(); ++row)
                (void)model->data(model->index(row, column), Qt::DisplayRole);
        }
    }
    for (int i = 0; i < grid.Columns()->count(); ++i)
        (void)grid.Column(i)->Width();
    table.Last();
    table.First();
    grid.ChangeScale(100, 150);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFormFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzFile(QStringLiteral("Grids/FUZZ.GDEF"), data, size);
    {
        FuzzAnswers answers(true);
        auto table = customers();
        ds::DataSource source(table.get());
        QDialog form;
        form.resize(420, 220);
        auto* grid = new TsGrid(&form);
        grid->setObjectName(QStringLiteral("GR_1"));
        grid->SetDataSource(&source);
        try {
            grid->LoadLayout(QStringLiteral("FUZZ"));
        } catch (const Exception&) {
            // Reported to the form that is being loaded; the grid keeps its columns.
        }
        useGrid(*grid, *table);
        (void)stream::WriteComponent(grid);
        grid->SetDataSource(nullptr);
    }
    SettleEvents();
    return 0;
}
