// Moving rows by dragging a label cell: tracking the press, asking whether the
// target is allowed, drawing where the rows would go.

#include "editor/sDataGrid.h"

#include "editor/sDataGridModel.h"

#include "basis/TextIds.h"
#include "basis/MsgBox.h"
#include "platform/dataset/MemTableTree.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

using ds::Bookmark;
using ds::DataSetState;

void TsDatagrid::mousePressEvent(QMouseEvent* event)
{
    escapeFlag_ = false;
    CancelRecordMove();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && recordMoving_ && index.isValid() && index.column() == LabelColumn &&
        !EditorShowing()) {
        const Bookmark node = NodeAt(index);
        if (!OnsStartMove || OnsStartMove(this, node)) {
            moveTracking_ = true;
            movePressPos_ = event->position().toPoint();
            moveNode_ = node;
        }
    }
    QTreeView::mousePressEvent(event);
}

void TsDatagrid::mouseMoveEvent(QMouseEvent* event)
{
    if (!moveTracking_) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    // The cursor stays on the row being moved; no selection follows the mouse.
    const QPoint pos = event->position().toPoint();
    if (!moveDragging_ && (pos - movePressPos_).manhattanLength() < QApplication::startDragDistance())
        return;
    moveDragging_ = true;
    MoveTargetAt(pos, moveTargetRow_, moveLevel_);
    moveAllowed_ = AskMove(true);
    viewport()->setCursor(moveAllowed_ ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    ShowMoveRefusal(pos);
    viewport()->update();
    event->accept();
}

QString TsDatagrid::MoveRefusalText() const
{
    if (moveAllowed_ || moveNode_ == 0)
        return QString();
    QString reason;
    if (OnsMoveRefused)
        reason = OnsMoveRefused(const_cast<TsDatagrid*>(this), {moveNode_}, moveTargetRow_, moveLevel_);
    return !reason.isEmpty() ? reason
                             : TextById(QStringLiteral("Die Zeile kann hier nicht eingefügt werden."),
                                        QStringLiteral("sDataGrid_501"));
}

void TsDatagrid::ShowMoveRefusal(const QPoint& pos)
{
    // A refused place says why, next to the mouse, for as long as the mouse stays there.
    const QString reason = MoveRefusalText();
    if (reason.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(viewport()->mapToGlobal(pos + QPoint(16, 16)), reason, viewport());
}

void TsDatagrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (!moveTracking_) {
        QTreeView::mouseReleaseEvent(event);
        return;
    }
    const bool dragged = moveDragging_;
    if (dragged) {
        MoveTargetAt(event->position().toPoint(), moveTargetRow_, moveLevel_);
        AskMove(false);
    }
    CancelRecordMove();
    if (!dragged)
        QTreeView::mouseReleaseEvent(event);
}

void TsDatagrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    CancelRecordMove();
    QTreeView::mouseDoubleClickEvent(event);
}

void TsDatagrid::CancelRecordMove()
{
    const bool wasDragging = moveDragging_;
    moveTracking_ = false;
    moveDragging_ = false;
    moveNode_ = 0;
    if (wasDragging) {
        QToolTip::hideText();
        viewport()->unsetCursor();
        viewport()->update();
    }
}

bool TsDatagrid::AskMove(bool checkOnly)
{
    if (moveNode_ == 0 || (nodes_->State() != DataSetState::Browse && checkOnly))
        return false;
    const std::vector<Bookmark> moved = {moveNode_};
    const Bookmark node = moveNode_;
    bool done = false;
    try {
        if (!checkOnly && nodes_->State() != DataSetState::Browse)
            nodes_->Post();
        done = OnMoveRecords ? OnMoveRecords(this, moved, moveTargetRow_, moveLevel_, checkOnly)
                             : nodes_->Tree().MoveRecords(moved, moveTargetRow_, moveLevel_, checkOnly);
    } catch (const Exception& error) {
        ShowError(QStringLiteral("!O"), QString(), error);
        return false;
    }
    if (done && !checkOnly)
        GotoNode(node);
    return done;
}

void TsDatagrid::MoveTargetAt(const QPoint& pos, int& targetRow, int& level) const
{
    const ds::MemTableTree& tree = nodes_->Tree();
    const QModelIndex index = indexAt(pos).siblingAtColumn(LabelColumn);
    if (!index.isValid()) {
        targetRow = nodes_->RecordCount() + 1;
    } else {
        targetRow = tree.ShownRowOf(NodeAt(index));
        if (pos.y() > visualRect(index).center().y())
            ++targetRow;
    }
    // The level follows the mouse across the tree's indentation; beyond the row's own
    // indentation (its label or value) the drop goes beside the row under the mouse.
    const int x = pos.x() - header()->sectionViewportPosition(LabelColumn);
    level = std::max(1, x / std::max(1, indentation()));
    if (const int own = index.isValid() ? tree.Level(NodeAt(index)) : 0; own > 0 && level > own + 1)
        level = own;
    const int deepest = targetRow > 1 ? tree.Level(tree.ShownRowNode(targetRow - 1)) + 1 : 1;
    level = std::min(level, deepest);
}

void TsDatagrid::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (!moveDragging_)
        return;
    // Where the rows would go: a line above the target row, indented to its level.
    const ds::MemTableTree& tree = nodes_->Tree();
    const int count = nodes_->RecordCount();
    int y = 0;
    if (moveTargetRow_ <= count) {
        y = visualRect(IndexOfNode(tree.ShownRowNode(moveTargetRow_), LabelColumn)).top();
    } else if (count > 0) {
        y = visualRect(IndexOfNode(tree.ShownRowNode(count), LabelColumn)).bottom() + 1;
    }
    QPainter painter(viewport());
    painter.setPen(QPen(moveAllowed_ ? palette().color(QPalette::Highlight) : QColor(Qt::red), 2));
    const int left = header()->sectionViewportPosition(LabelColumn) + moveLevel_ * indentation();
    painter.drawLine(left, y, viewport()->width(), y);
}
