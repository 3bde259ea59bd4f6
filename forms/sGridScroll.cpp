// TsGrid: moving through the data set. The grid's model holds one screenful;
// keys, the wheel and the scroll bar step the data set itself (as far as it
// fetches by key), so the cost of a move does not grow with the result.

#include "forms/sGrid.h"
#include "forms/sGridDelegate.h"

#include "forms/sGridDelegate.h"
#include "forms/sInplaceEdit.h"
#include "forms/sGridModel.h"
#include "platform/dataset/DataSetTableModel.h"
#include "basis/CallbackGuard.h"

#include <QHeaderView>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Rows one notch of the wheel moves.
constexpr int kWheelRows = 3;
constexpr int kWheelNotch = 120;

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
    const int notches = event->angleDelta().y() / kWheelNotch;
    if (event->angleDelta().y() == 0 || event->modifiers() != Qt::NoModifier) {
        QTableView::wheelEvent(event);
        return;
    }
    if (notches != 0)
        MoveRows(-notches * kWheelRows, true);
    event->accept();
}

// --- moving ------------------------------------------------------------------------------------

void TsGrid::CloseEditorForMove()
{
    // The editor belongs to the record it was opened on.
    if (TsInplaceEdit* editor = InplaceEditor()) {
        const QPointer<TsInplaceEdit> open(editor);
        CommitEditor();
        // Storing the text may already have closed it (a message, rows read anew).
        if (open && open->isVisible())
            closeEditor(open, QAbstractItemDelegate::NoHint);
    }
}

void TsGrid::MoveRows(int distance, bool holdLine)
{
    ds::DataSet* data = DataSet();
    if (!data || !data->Active() || distance == 0)
        return;
    CloseEditorForMove();
    const int line = std::max(0, model_->CursorLine());
    int moved = 0;
    model_->BeginMove();
    RunUserCommand([data, distance, &moved] { moved = data->MoveBy(distance); });
    AccountMove(moved);
    model_->EndMove(holdLine ? line : line + moved);
}

void TsGrid::GoToEnd(bool last)
{
    ds::DataSet* data = DataSet();
    if (!data || !data->Active())
        return;
    CloseEditorForMove();
    model_->BeginMove();
    const bool done = RunUserCommand([data, last] { last ? data->Last() : data->First(); }) == CommandOutcome::Done;
    if (done) {
        fromStart_ = last ? -1 : 0;
        toEnd_ = last ? 0 : -1;
        AccountMove(0);
    }
    model_->EndMove(last ? std::max(0, VisibleRowCount() - 1) : 0);
}

void TsGrid::AccountMove(int moved)
{
    const ds::DataSet* data = DataSet();
    if (fromStart_ >= 0)
        fromStart_ = std::max<qint64>(0, fromStart_ + moved);
    if (toEnd_ >= 0)
        toEnd_ = std::max<qint64>(0, toEnd_ - moved);
    if (data && data->Bof())
        fromStart_ = 0;
    if (data && data->Eof())
        toEnd_ = 0;
}

void TsGrid::ScheduleFill()
{
    if (fillScheduled_)
        return;
    fillScheduled_ = true;
    QMetaObject::invokeMethod(this, [this] {
        fillScheduled_ = false;
        RunUserCommand([this] { FillScreen(); });
    }, Qt::QueuedConnection);
}

// A data set that holds a window of its result has only the rows its cursor has
// passed. Where rows are missing above or below the cursor's line, the grid steps
// ahead and back (controls disabled) until the screen is full.
void TsGrid::FillScreen()
{
    ds::DataSet* data = DataSet();
    const int visible = VisibleRowCount();
    if (!data || !data->Active() || data->IsSequenced() || data->State() != ds::DataSetState::Browse || visible <= 0)
        return;
    const int cursor = source_->CurrentRow();
    const int count = source_->rowCount();
    const int wanted = model_->WantedLine();
    if (cursor < 0)
        return;
    int needAbove = std::max(0, wanted - cursor);
    const int haveBelow = count - 1 - cursor;
    const int needBelow = std::max(0, (visible - 1 - wanted) - haveBelow);
    const ds::Bookmark record = data->GetBookmark();
    if ((needAbove == 0 && needBelow == 0) || (record == unfillableRecord_ && count == unfillableRows_))
        return;
    const bool atFirst = data->Bof();
    const bool atLast = data->Eof() && !atFirst;
    model_->BeginMove();
    RunUserCommand([&] {
        data->DisableControls();
        const auto enable = qScopeGuard([data] { data->EnableControls(); });
        // Standing on the first or last row again, the data set says so as before.
        const auto ends = qScopeGuard([data, atFirst, atLast] {
            if (atFirst)
                data->MoveBy(-1);
            if (atLast)
                data->MoveBy(1);
        });
        if (needBelow > 0) {
            const int ahead = data->MoveBy(haveBelow + needBelow);
            data->MoveBy(-ahead);
            // Rows the end does not have come from above.
            needAbove += haveBelow + needBelow - ahead;
        }
        if (needAbove > 0) {
            const int back = -data->MoveBy(-(data->ActiveRow() + needAbove));
            data->MoveBy(back);
        }
    });
    model_->EndMove(wanted);
    const bool gained = source_->rowCount() != count;
    unfillableRecord_ = gained ? 0 : record;
    unfillableRows_ = gained ? -1 : count;
}

// --- the scroll bar ------------------------------------------------------------------------------

void TsGrid::TrackPosition(int distance, bool jumped)
{
    const ds::DataSet* data = DataSet();
    if (!data || !data->Active()) {
        fromStart_ = toEnd_ = -1;
        return;
    }
    if (!jumped) {
        AccountMove(distance);
        return;
    }
    // Both flags at once (a data set just opened) say only that the cursor is on its first row.
    fromStart_ = data->Bof() ? 0 : -1;
    toEnd_ = data->Eof() && !data->Bof() ? 0 : -1;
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
        // A result that fits the screen has nothing to scroll.
        const qint64 total = fromStart_ + toEnd_ + 1;
        if (total > visible) {
            maximum = int(std::min<qint64>(total - 1, std::numeric_limits<int>::max() / 2));
            value = int(std::min<qint64>(fromStart_, maximum));
        }
    } else {
        maximum = kUnknownSizeRange;
        value = fromStart_ == 0 ? 0 : toEnd_ == 0 ? maximum : maximum / 2;
        page = kUnknownSizeRange / 10;
    }
    // The bar repaints itself on every step setting, changed or not.
    bar->setRange(0, maximum);
    if (bar->pageStep() != page)
        bar->setPageStep(page);
    if (bar->singleStep() != 1)
        bar->setSingleStep(1);
    if (!bar->isSliderDown())
        bar->setValue(value);
}

void TsGrid::updateGeometries()
{
    {
        // The view would size the bar for the screenful it holds, showing and
        // hiding it on the way; the bar stands for the whole result instead.
        const QSignalBlocker quiet(verticalScrollBar());
        QTableView::updateGeometries();
    }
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
    // A refusal's message box takes the focus. The delegate would then close the editor
    // on its own and have it deleted inside the box's loop, under the key being typed;
    // while the record is asked for, the editor stays, and is closed here, once.
    const QPointer<TsInplaceEdit> open(editor);
    if (editor)
        editor->removeEventFilter(delegate_);
    RunUserCommand([this, data] {
        if (ds::DataSource* source = DataSource())
            source->Edit();
        else
            data->Edit();
    });
    if (!open)
        return;
    open->installEventFilter(delegate_);
    if (!IsEditing(data)) {
        open->setText(open->StartText);
        closeEditor(open, QAbstractItemDelegate::RevertModelCache);
    }
}

void TsGrid::CommitEditor()
{
    if (TsInplaceEdit* editor = InplaceEditor())
        commitData(editor);
}
