// The dialog at the host's zoom: the designed pixel sizes of its panels and columns
// follow the zoom once, so that the texts the larger fonts need still fit.

#include "tests/editor/EditorFixture.h"

#include "basis/BasisDefs.h"
#include "editor/sDataGrid.h"
#include "forms/sGrid.h"
#include "forms/sNavBar.h"
#include "controls/SelOperator.h"
#include "basis/widgets/QtMsgBoxPresenter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QStyle>
#include <QPushButton>
#include <QToolButton>

#include <cmath>
#include <memory>
#include <vector>

namespace edtest {
namespace {

// Opens the dialog at zoom 100 and 150 and measures whether sizes, fonts and texts grow by that
// factor exactly once. Every test goes through OpenAtZoom, which frees the old form, sets the zoom
// in the shared settings and opens a new one, because the zoom is taken up at opening. The zoom
// found at the start is saved with the fixture and put back in TearDown, after the base class has
// finished, so later tests do not inherit it.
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
        // A cell with a font of its own, such as a bold group row, is measured with it; others use
        // the font of the view.
        const QFont font = index.data(Qt::FontRole).isValid() ? index.data(Qt::FontRole).value<QFont>() : view->font();
        // Six pixels are added to the bare text width as room for the cell's margins.
        return QFontMetrics(font).horizontalAdvance(index.data().toString()) + 6 <= view->visualRect(index).width();
    }

private:
    // Read while the fixture is constructed, before a test body can change the setting.
    QString savedZoom_ = BasisDefs->GetValue(QStringLiteral("Zoom"));
};

TEST_F(EditorZoomTest, PanelsAndColumnsFollowTheZoomOnce)
{
    struct Case {
        const char* zoom;
        QSize form;
        int bar, list, fields, label, gap, bottom, count;
    };
    // The second row is the first times 1.5, halves rounded up: 735 gives 1102.5 and so 1103, 471
    // gives 706.5 and so 707. A size scaled twice would be 2.25 times as large and fail.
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
        // The free strip grows too, from 50 to 75 pixels, so it is part of the expected width.
        EXPECT_EQ(header->sectionSize(TsDatagrid::ValueColumn), form->GR_1->width() - c.label - c.gap) << c.zoom;
        EXPECT_EQ(form->Panel1->height(), c.bottom) << c.zoom;
        // QRect's bottom is the last row inside the rectangle, hence the 1 taken from the height.
        EXPECT_EQ(form->Panel1->geometry().bottom(), form->height() - 1) << c.zoom << ": nothing below the buttons";
        const auto* count = form->Panel1->findChild<QLabel*>(u("LA_Treffer"));
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->minimumWidth(), c.count) << c.zoom << ": the count label made at the show";
        // The selection list's one column fills the panel.
        EXPECT_EQ(form->GR_Sel->columnWidth(0), form->GR_Sel->viewport()->width()) << c.zoom;

        form->SB_Feldliste->setEnabled(true);
        form->SB_Feldliste->click();
        QApplication::processEvents();
        // The panel was hidden when the form was opened, so its width shows that hidden parts are
        // scaled as well, and not once more on being shown.
        EXPECT_EQ(form->pan5->width(), c.fields) << c.zoom << ": the field list shown later";
        EXPECT_EQ(form->pan2->width(), c.list) << c.zoom;
        // The panel has taken width from the grid; the value column gives way while the label
        // column keeps its size.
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
        // Rows count from 0, so this is the second selection. The next check makes sure the
        // measured text is the expected one.
        const QModelIndex name = list->model()->index(1, 0);
        ASSERT_EQ(name.data().toString(), u("Große Nummern"));
        EXPECT_TRUE(TextFits(list, name)) << zoom;
        // The buttons grow with their captions.
        for (QPushButton* button : {form->BT_OK, form->BT_Cancel})
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text().remove(u("&")))) << zoom;
    }
}

TEST_F(EditorZoomTest, TheWindowsOutsideTheFormFollowTheZoom)
{
    WriteTwoSelections(FilePath());
    struct Case {
        const char* zoom;
        int dialogFont, menuFont, glyph;
        QSize minimum;
    };
    // Taken from the application's style, which gives the unzoomed size the second case is derived
    // from.
    const int plainGlyph = QApplication::style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth);
    // The menu font shows the rounding: 13 times 1.5 is 19.5 and becomes 20 pixels.
    const Case cases[] = {
        {"100", 12, 13, plainGlyph, {560, 340}},
        {"150", 18, 20, int(std::lround(plainGlyph * 1.5)), {840, 510}},
    };
    std::vector<double> boxFontSizes;
    for (const Case& c : cases) {
        OpenAtZoom(c.zoom);
        EXPECT_EQ(form->minimumSize(), c.minimum) << c.zoom;
        EXPECT_EQ(form->PopupMenu1->font().pixelSize(), c.menuFont) << c.zoom;
        EXPECT_EQ(form->PopupMenu2->font().pixelSize(), c.menuFont) << c.zoom;
        // Lives on the stack with the form as parent, so it is destroyed at the end of the round,
        // before the next OpenAtZoom frees the form.
        TFOperation dialog(form.get());
        EXPECT_EQ(dialog.font().pixelSize(), c.dialogFont) << c.zoom;
        QRadioButton* item = dialog.findChild<QRadioButton*>(QStringLiteral("RG_Vergleich_0"));
        ASSERT_NE(item, nullptr);
        // The item is passed along because the scaled size belongs to its own style, not to the
        // application's.
        EXPECT_EQ(item->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, item), c.glyph) << c.zoom;
        // One layout whatever item is chosen: the value line and the check box keep their room.
        dialog.show();
        QApplication::processEvents();
        // Measured with the item chosen at the start, as the yardstick for the others.
        const QRect value = dialog.ED_Value->geometry();
        const QSize hint = dialog.sizeHint();
        // Ends with item 0, so the way back is tested as well as the way forward.
        for (const int index : {4, 6, 13, 0}) {
            dialog.SetItemIndex(index);
            QApplication::processEvents();
            EXPECT_EQ(dialog.sizeHint(), hint) << c.zoom << " item " << index;
            EXPECT_EQ(dialog.ED_Value->geometry(), value) << c.zoom << " item " << index;
        }
        for (QPushButton* button : {dialog.BT_OK, dialog.BT_Cancel})
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&'))))
                << c.zoom;
        dialog.hide();
        // A message box of the editor.
        std::unique_ptr<QMessageBox> box(CreateMsgBoxDialog(MsgBoxRequest{}, form.get()));
        const QFont font = box->font();
        // pixelSize is -1 for a font given in points, so the point size is used then. Either unit
        // will do, since the two rounds are compared by their ratio.
        boxFontSizes.push_back(font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF());
    }
    // The tolerance covers rounding to whole sizes: from 13 the exact value is 19.5, and both 19
    // and 20 pass.
    EXPECT_NEAR(boxFontSizes[1], boxFontSizes[0] * 1.5, 0.6);
}

} // namespace
} // namespace edtest
