// TForm1: the field list panel, the SQL display, and the keys the form takes from
// its controls.

#include "editor/sSelektion.h"

#include "editor/sDataGrid.h"

#include "controls/FelderAuswahl.h"
#include "selection/ConditionWords.h"
#include "forms/sGrid.h"

#include "basis/TextIds.h"
#include "basis/FlagScope.h"
#include "basis/CallbackGuard.h"

#include <QApplication>

#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>

// Clearing the box drops the current row with the items, so the first alias is made current again
// if nothing is selected. With an empty field list no row is set, and SB_Feldliste keeps the state
// it had, as it is only ever switched on here.
void TForm1::RebuildFieldBox()
{
    LB_Fields->clear();
    LB_Fields->addItems(model_->FieldList.Aliases());
    if (LB_Fields->count() > 0 && LB_Fields->selectedItems().isEmpty())
        LB_Fields->setCurrentRow(0);
    if (LB_Fields->count() > 0)
        SB_Feldliste->setEnabled(true);
}

void TForm1::EditFieldListCommand()
{
    const QString text = EditFieldList(FIB_Main.get(), model_->FieldList.Text(), ReservedAliasProblem);
    // An empty text from the editor leaves the list alone, so this command cannot blank it, and an
    // unchanged text is not noted as an edit.
    if (!text.isEmpty() && text != model_->FieldList.Text()) {
        model_->FieldList.SetText(text);
        RebuildFieldBox();
        // Notes the model's write counter at the time of the change. Noted at 7, the change counts
        // as unsaved in FieldListUnsaved() for as long as FileWrites() still returns 7.
        fieldListChangedAtWrite_ = model_->FileWrites();
    }
    if (LB_Fields->count() > 0)
        SB_Feldliste->setEnabled(true);
}

// A negative mark means that no change has been noted. With the list handlers detached the answer
// is false whatever the counter says.
bool TForm1::FieldListUnsaved() const
{
    return fieldListChangedAtWrite_ >= 0 && fieldListChangedAtWrite_ == model_->FileWrites()
        && model_->ListHandlersAttached();
}

void TForm1::SB_FeldlisteToggled(bool pressed)
{
    pan5->setVisible(pressed);
    const int panelWidth = ZoomedPixels(190);
    // Widens a collapsed pane at the cost of the one after it, which keeps at least 100 zoomed
    // pixels. Unzoomed, sizes of 0 and 600 become 190 and 410, while 0 and 250 become 190 and 100.
    // The splitter must have three panes, since sizes[2] is accessed directly.
    if (pressed && spli->sizes().value(1) < ZoomedPixels(60)) {
        QList<int> sizes = spli->sizes();
        const int taken = panelWidth - sizes[1];
        sizes[1] = panelWidth;
        sizes[2] = std::max(ZoomedPixels(100), sizes[2] - taken);
        spli->setSizes(sizes);
    }
}

// A cursor already in the condition or sort group stays where it is; from elsewhere it goes to the
// condition group. Model and grid are moved one after the other, so that both stand on the same
// node.
void TForm1::LB_FieldsEnter()
{
    const int row = CurrentTreeRow();
    if (model_->IsInGroup(row, model_->ConditionGroupId, true) || model_->IsInGroup(row, model_->SortGroupId, true))
        return;
    if (const ds::Bookmark group = model_->FindNodeById(model_->ConditionGroupId)) {
        model_->GotoNode(group);
        GR_1->GotoNode(group);
    }
}

bool TForm1::LB_FieldsKey(QKeyEvent* key)
{
    // Enter on the numeric keypad carries KeypadModifier, so that modifier has to pass.
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
        return false;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        RunUserCommand([this] { SB_AddClick(); });
        return true;
    }
    if (key->key() == Qt::Key_F4) {
        RunUserCommand([this] { EditFieldListCommand(); });
        return true;
    }
    return false;
}

void TForm1::ShowWhereClause()
{
    if (ME_1->isVisible())
        return;
    const QString where = model_->BuildWhere();
    ME_1->setPlainText(!where.isEmpty() ? where
                                        : TextById(QStringLiteral("Die Selektion hat keine Bedingungen."),
                                                   QStringLiteral("selektion_1940")));
    ME_1->setGeometry(spli->geometry());
    ME_1->show();
    ME_1->raise();
    ME_1->setFocus(Qt::OtherFocusReason);
    // The memo stays until it loses the focus; the dialog keeps running meanwhile. A
    // click on a control that takes no focus (the toolbar) must close it too.
    QEventLoop loop;
    const auto quit = connect(this, &TForm1::whereClauseHidden, &loop, &QEventLoop::quit);
    // Installed on the application, because the closing click may land on a widget that has no
    // filter of its own.
    qApp->installEventFilter(this);
    // If the memo is already hidden again, whereClauseHidden has been emitted before the loop
    // runs, and exec() would wait for it in vain.
    if (ME_1->isVisible())
        loop.exec();
    qApp->removeEventFilter(this);
    disconnect(quit);
}

void TForm1::HideWhereClause()
{
    // The resulting Hide event reaches eventFilter(), which emits whereClauseHidden and so ends
    // the loop in ShowWhereClause().
    ME_1->hide();
    if (GR_1->isVisible())
        GR_1->setFocus(Qt::OtherFocusReason);
}

bool TForm1::WhereClauseEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // A click is also delivered to the native window object, which is no QWidget; it passes
        // here and is judged when it reaches the widget. Clicks on the memo's viewport and scroll
        // bars count as inside.
        if (!widget || widget == ME_1 || ME_1->isAncestorOf(widget))
            return false;
        // The click only closes the view, as a click beside a popup does.
        HideWhereClause();
        return true;
    }
    if (watched == ME_1 && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            HideWhereClause();
            return true;
        }
    }
    return false;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (ME_1 && ME_1->isVisible() && WhereClauseEvent(watched, event))
        return true;
    if (watched == GR_Sel && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !GR_Sel->EditorShowing()) {
            // Escape would drop the tree's changes along with the record's.
            if (model_->SelectionList().State() != ds::DataSetState::Browse) {
                // The key is swallowed whatever the answer is, so the grid never sees this Escape.
                RunUserCommand([this] { KeepPendingChanges(); });
                return true;
            }
            return false;
        }
        return GR_SelKey(key) || TsForm::eventFilter(watched, event);
    }
    if (watched == LB_Fields) {
        if (type == QEvent::FocusIn)
            LB_FieldsEnter();
        else if (type == QEvent::KeyPress && LB_FieldsKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    if (watched == GR_1 && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool f2 = key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier;
        const bool shiftedF4 = key->key() == Qt::Key_F4
            && (key->modifiers() == Qt::ShiftModifier || key->modifiers() == Qt::ControlModifier);
        if ((f2 || shiftedF4) && HasValueDialog()) {
            RunUserCommand([this] { PickNodeValue(); });
            return true;
        }
    }
    if (watched == pan4 && type == QEvent::Resize)
        FitValueColumn();
    if (watched == ME_1) {
        // Hides the memo directly and not through HideWhereClause(), so the focus stays where the
        // user has just put it.
        if (type == QEvent::FocusOut)
            ME_1->hide();
        else if (type == QEvent::Hide)
            emit whereClauseHidden();
    }
    return TsForm::eventFilter(watched, event);
}
