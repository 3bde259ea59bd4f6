// The dialog at the host's zoom: the designed pixel sizes of its panels and columns
// follow the zoom once, so that the texts the larger fonts need still fit.

#include "tests/editor/EditorFixture.h"

#include "basis/BasisDefs.h"
#include "editor/sDataGrid.h"
#include "forms/sGrid.h"
#include "forms/sNavBar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace edtest {
namespace {

class EditorZoomTest : public EditorTest {
protected:
    void TearDown() override
    {
        EditorTest::TearDown();
        BasisDefs->SetValue(QStringLiteral("Zoom"), savedZoom_);
    }
    void OpenAtZoom(const char* zoom)
    {
        form.reset();
        BasisDefs->SetValue(QStringLiteral("Zoom"), QString::fromLatin1(zoom));
        Open();
    }
    // True when the cell's text is drawn whole (the view elides what does not fit).
    static bool TextFits(QAbstractItemView* view, const QModelIndex& index)
    {
        const QFont font = index.data(Qt::FontRole).isValid() ? index.data(Qt::FontRole).value<QFont>() : view->font();
        return QFontMetrics(font).horizontalAdvance(index.data().toString()) + 6 <= view->visualRect(index).width();
    }

private:
    QString savedZoom_ = BasisDefs->GetValue(QStringLiteral("Zoom"));
};

TEST_F(EditorZoomTest, PanelsAndColumnsFollowTheZoomOnce)
{
    struct Case {
        const char* zoom;
        QSize form;
        int bar, list, fields, label, gap, bottom, count;
    };
    const Case cases[] = {
        {"100", {735, 471}, 32, 180, 190, 192, 50, 40, 240},
        {"150", {1103, 707}, 48, 270, 285, 288, 75, 60, 360},
    };
    WriteTwoSelections(FilePath());
    for (const Case& c : cases) {
        OpenAtZoom(c.zoom);
        QHeaderView* header = form->GR_1->header();
        EXPECT_EQ(form->size(), c.form) << c.zoom;
        EXPECT_EQ(form->sNavBar1->height(), c.bar) << c.zoom;
        EXPECT_EQ(form->pan2->width(), c.list) << c.zoom;
        EXPECT_EQ(header->sectionSize(TsDatagrid::LabelColumn), c.label) << c.zoom;
        EXPECT_EQ(header->sectionSize(TsDatagrid::ValueColumn), form->GR_1->width() - c.label - c.gap) << c.zoom;
        EXPECT_EQ(form->Panel1->height(), c.bottom) << c.zoom;
        EXPECT_EQ(form->Panel1->geometry().bottom(), form->height() - 1) << c.zoom << ": nothing below the buttons";
        const auto* count = form->Panel1->findChild<QLabel*>(u("LA_Treffer"));
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->minimumWidth(), c.count) << c.zoom << ": the count label made at the show";
        // The selection list's one column fills the panel.
        EXPECT_EQ(form->GR_Sel->columnWidth(0), form->GR_Sel->viewport()->width()) << c.zoom;

        form->SB_Feldliste->setEnabled(true);
        form->SB_Feldliste->click();
        QApplication::processEvents();
        EXPECT_EQ(form->pan5->width(), c.fields) << c.zoom << ": the field list shown later";
        EXPECT_EQ(form->pan2->width(), c.list) << c.zoom;
        EXPECT_EQ(header->sectionSize(TsDatagrid::ValueColumn), form->GR_1->width() - c.label - c.gap) << c.zoom;
    }
}

TEST_F(EditorZoomTest, LongNamesAndLabelsFitAtBothZooms)
{
    WriteTwoSelections(FilePath());
    for (const char* zoom : {"100", "150"}) {
        OpenAtZoom(zoom);
        // The longest label of a new tree and the longest stored name of the file.
        TsDatagrid* tree = form->GR_1;
        const QModelIndex label = tree->IndexOfNode(Node(u("Etiketten je Adresse")), TsDatagrid::LabelColumn);
        EXPECT_TRUE(TextFits(tree, label)) << zoom << ": " << label.data().toString().toStdString();
        TsGrid* list = form->GR_Sel;
        const QModelIndex name = list->model()->index(1, 0);
        ASSERT_EQ(name.data().toString(), u("Große Nummern"));
        EXPECT_TRUE(TextFits(list, name)) << zoom;
        // The buttons grow with their captions.
        for (QPushButton* button : {form->BT_OK, form->BT_Cancel})
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text().remove(u("&")))) << zoom;
    }
}

} // namespace
} // namespace edtest
