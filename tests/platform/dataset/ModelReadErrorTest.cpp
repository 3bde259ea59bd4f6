// A field read that fails while Qt asks an item model for a cell (a memo read from
// the server, say) does not unwind through Qt's frames: the cell answers empty and
// the error is shown once, after the paint, with its own text.

#include "DataSetTestUtil.h"

#include "platform/dataset/DataSetTableModel.h"

#include "basis/Exceptions.h"
#include "tests/support/ScriptedMsgBox.h"

#include <QCoreApplication>
#include <QTableView>
#include <gtest/gtest.h>

using namespace ds;

namespace {

const QString kReadError = QStringLiteral("Der Text konnte nicht gelesen werden");

// A table whose NOTE column cannot be read while failing is set.
class FailingReadTable : public MemTable {
public:
    bool failing = false;
    QString message = kReadError;
    QVariant RowValue(int row, int fieldIndex) const override
    {
        if (failing && fieldIndex == 1)
            throw EDatabaseError(message, QStringLiteral("TEST_READ"), QStringLiteral("blob not found"));
        return MemTable::RowValue(row, fieldIndex);
    }
};

std::unique_ptr<FailingReadTable> NotesTable()
{
    auto table = std::make_unique<FailingReadTable>();
    table->setObjectName(QStringLiteral("TA_Notes"));
    table->FieldDefs().Add({"NR", FieldType::Integer, 0, false});
    table->FieldDefs().Add({"NOTE", FieldType::String, 20, false});
    table->Open();
    for (int nr = 1; nr <= 5; ++nr)
        dstest::AddRow(*table, {nr, QStringLiteral("Notiz %1").arg(nr)});
    table->First();
    return table;
}

} // namespace

TEST(ModelReadError, TableModelAnswersEmptyAndShowsTheErrorOnceAfterThePaint)
{
    auto tableOwner = NotesTable();
    FailingReadTable& table = *tableOwner;
    DataSetTableModel model;
    model.SetDataSet(&table);
    ScriptedMsgBox boxes;
    QTableView view;
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    table.failing = true;

    EXPECT_NO_THROW(EXPECT_FALSE(model.data(model.index(0, 1)).isValid()));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "1") << "the other columns still read";
    EXPECT_EQ(boxes.count(), 0) << "no box opens inside the model's read";

    EXPECT_NO_THROW(view.grab());
    EXPECT_NO_THROW(view.viewport()->repaint());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.count(), 1) << "every failing cell of one paint makes a single box";
    EXPECT_EQ(boxes.last().text, kReadError);
    EXPECT_EQ(boxes.last().detail, "blob not found");
    EXPECT_EQ(boxes.last().kind, MsgKind::Error);

    // The repaint after the box closed fails alike and asks no second box; another
    // failure does.
    EXPECT_NO_THROW(view.grab());
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.count(), 1);
    table.message = QStringLiteral("Die Verbindung ist unterbrochen");
    EXPECT_NO_THROW(view.grab());
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().text, "Die Verbindung ist unterbrochen");

    table.failing = false;
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "Notiz 1");
}

