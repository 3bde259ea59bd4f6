// TsGrid: moving through the data set. The grid's model holds one screenful;
// keys, the wheel and the scroll bar step the data set itself (as far as it
// fetches by key), so the cost of a move does not grow with the result.

#include "forms/sGrid.h"

#include "forms/sGridEditor.h"
#include "forms/sGridModel.h"
#include "forms/sGridUi.h"
#include "platform/dataset/DataSetTableModel.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Rows one notch of the wheel moves.
constexpr int WheelRows = 3;
constexpr int WheelNotch = 120;

bool IsEditing(const ds::DataSet* data)
{
    return data && (data->State() == ds::DataSetState::Edit || data->State() == ds::DataSetState::Insert);
}

} // namespace

// --- keys -------------------------------------------------------------------------------------

QModelIndex TsGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    switch (cursorAction) {
    case MoveDown:
    case MoveUp: {
        const int step = cursorAction == MoveDown ? 1 : -1;
        const int line = std::clamp(model_->CursorLine() + step, 0, std::max(0, model_->rowCount() - 1));
        const QModelIndex target = model_->index(line, column);
        if (target.isValid() && target != currentIndex() && !CanSelectCell(target))
            return currentIndex();
        MoveRows(step, false);
        break;
    }
    case MovePageDown:
    case MovePageUp: {
        const int page = std::max(1, VisibleRowCount() > 0 ? VisibleRowCount() : model_->rowCount());
        MoveRows(cursorAction == MovePageDown ? page : -page, true);
        break;
    }
    case MoveHome:
    case MoveEnd:
        if (control) {
            GoToEnd(cursorAction == MoveEnd);
            break;
        }
        [[fallthrough]];
    default: {
        const QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
        if (next.isValid() && next != currentIndex() && !CanSelectCell(next))
            return currentIndex();
        return next;
    }
    }
    const int line = model_->CursorLine();
    return line < 0 ? currentIndex() : model_->index(line, column);
}

void TsGrid::wheelEvent(QWheelEvent* event)
{
    const int notches = event->angleDelta().y() / WheelNotch;
    if (event->angleDelta().y() == 0 || event->modifiers() != Qt::NoModifier) {
        QTableView::wheelEvent(event);
        return;
    }
    if (notches != 0)
        MoveRows(-notches * WheelRows, true);
    event->accept();
}

// --- moving ------------------------------------------------------------------------------------

void TsGrid::MoveRows(int distance, bool holdLine)
{
    ds::DataSet* data = DataSet();
    if (!data || !data->Active() || distance == 0)
        return;
    // The editor belongs to the record it was opened on.
    if (TsInplaceEdit* editor = InplaceEditor()) {
        CommitEditor();
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    if (holdLine)
        model_->HoldLine(model_->CursorLine());
    RunUserCommand([data, distance] { data->MoveBy(distance); });
    model_->HoldLine(-1);
}

void TsGrid::GoToEnd(bool last)
{
    ds::DataSet* data = DataSet();
    if (!data || !data->Active())
        return;
    if (TsInplaceEdit* editor = InplaceEditor()) {
        CommitEditor();
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    RunUserCommand([data, last] { last ? data->Last() : data->First(); });
}

// A data set that holds a window of its result has only the rows its cursor has
// passed; the grid steps ahead (and back) without showing it until the screen is full.
void TsGrid::FillScreen()
{
    ds::DataSet* data = DataSet();
    const int visible = VisibleRowCount();
    if (filling_ || !data || !data->Active() || data->IsSequenced() || data->State() != ds::DataSetState::Browse
        || visible <= 0 || model_->rowCount() >= visible || source_->rowCount() == unfillableRows_)
        return;
    const int cursor = source_->CurrentRow();
    if (cursor < 0)
        return;
    filling_ = true;
    const auto done = qScopeGuard([this] { filling_ = false; });
    const int before = source_->rowCount();
    RunUserCommand([&] {
        data->DisableControls();
        const auto enable = qScopeGuard([data] { data->EnableControls(); });
        const int missing = visible - model_->rowCount();
        const int ahead = data->MoveBy(missing);
        data->MoveBy(-ahead);
        const int stillMissing = missing - ahead;
        if (stillMissing > 0) {
            const int back = -data->MoveBy(-(cursor + stillMissing));
            data->MoveBy(back);
        }
    });
    unfillableRows_ = source_->rowCount() == before ? before : -1;
}

// --- the scroll bar ------------------------------------------------------------------------------

void TsGrid::TrackPosition(int distance, bool jumped)
{
    const ds::DataSet* data = DataSet();
    if (!data || !data->Active()) {
        fromStart_ = toEnd_ = -1;
        return;
    }
    if (jumped) {
        fromStart_ = -1;
        toEnd_ = -1;
        unfillableRows_ = -1;
    } else {
        if (fromStart_ >= 0)
            fromStart_ = std::max<qint64>(0, fromStart_ + distance);
        if (toEnd_ >= 0)
            toEnd_ = std::max<qint64>(0, toEnd_ - distance);
    }
    if (data->Bof())
        fromStart_ = 0;
    if (data->Eof())
        toEnd_ = 0;
}

void TsGrid::UpdateScrollBar()
{
    if (updatingBar_)
        return;
    updatingBar_ = true;
    const auto done = qScopeGuard([this] { updatingBar_ = false; });
    QScrollBar* bar = verticalScrollBar();
    const ds::DataSet* data = DataSet();
    const int visible = std::max(1, VisibleRowCount() > 0 ? VisibleRowCount() : model_->rowCount());
    int maximum = 0;
    int value = 0;
    int page = visible;
    if (!data || !data->Active() || data->IsEmpty()) {
        // nothing to scroll
    } else if (data->IsSequenced()) {
        maximum = std::max(0, source_->rowCount() - model_->rowCount());
        value = model_->Top();
    } else if (fromStart_ >= 0 && toEnd_ >= 0) {
        const qint64 total = fromStart_ + toEnd_ + 1;
        maximum = int(std::min<qint64>(total - 1, std::numeric_limits<int>::max() / 2));
        value = int(std::min<qint64>(fromStart_, maximum));
    } else {
        maximum = UnknownSizeRange;
        value = fromStart_ == 0 ? 0 : toEnd_ == 0 ? maximum : maximum / 2;
        page = UnknownSizeRange / 10;
    }
    bar->setRange(0, maximum);
    bar->setPageStep(page);
    bar->setSingleStep(1);
    if (!bar->isSliderDown())
        bar->setValue(value);
}

void TsGrid::updateGeometries()
{
    QTableView::updateGeometries();
    UpdateScrollBar();
}

void TsGrid::scrollContentsBy(int dx, int dy)
{
    // The rows never scroll inside the view: the model's screenful moves instead.
    (void)dy;
    QTableView::scrollContentsBy(dx, 0);
}

void TsGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const int value = verticalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (verticalScrollBar()->value() != value) {
        updatingBar_ = true;
        verticalScrollBar()->setValue(value);
        updatingBar_ = false;
    }
}

void TsGrid::verticalScrollbarValueChanged(int value)
{
    (void)value;
}

void TsGrid::verticalScrollbarAction(int action)
{
    if (updatingBar_)
        return;
    const int page = std::max(1, VisibleRowCount() > 0 ? VisibleRowCount() : model_->rowCount());
    QScrollBar* bar = verticalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        MoveRows(1, false);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        MoveRows(-1, false);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        MoveRows(page, true);
        break;
    case QAbstractSlider::SliderPageStepSub:
        MoveRows(-page, true);
        break;
    case QAbstractSlider::SliderToMinimum:
        GoToEnd(false);
        break;
    case QAbstractSlider::SliderToMaximum:
        GoToEnd(true);
        break;
    case QAbstractSlider::SliderMove:
        // A data set that knows its rows follows the thumb at once; others on release.
        if (const ds::DataSet* data = DataSet(); data && data->Active() && data->IsSequenced())
            MoveRows(bar->sliderPosition() - model_->Top(), true);
        break;
    default:
        break;
    }
}

void TsGrid::ScrollBarReleased()
{
    const ds::DataSet* data = DataSet();
    QScrollBar* bar = verticalScrollBar();
    if (!data || !data->Active() || data->IsSequenced())
        return;
    const int position = bar->sliderPosition();
    if (position <= bar->minimum())
        GoToEnd(false);
    else if (position >= bar->maximum())
        GoToEnd(true);
    else if (fromStart_ >= 0 && toEnd_ >= 0)
        MoveRows(int(position - fromStart_), true);
    UpdateScrollBar();
}

// --- editing ---------------------------------------------------------------------------------------

void TsGrid::EditorTextEdited(TsInplaceEdit* editor)
{
    ds::DataSet* data = DataSet();
    if (!data || !data->Active() || IsEditing(data))
        return;
    RunUserCommand([this, data] {
        if (ds::DataSource* source = DataSource())
            source->Edit();
        else
            data->Edit();
    });
    if (!IsEditing(data) && editor) {
        editor->setText(editor->StartText);
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

void TsGrid::CommitEditor()
{
    if (TsInplaceEdit* editor = InplaceEditor())
        commitData(editor);
}
