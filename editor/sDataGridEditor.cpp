// The value cell's editor (styles, masks, write-back, the ellipsis action) and the
// grid's keys.

#include "editor/sDataGrid.h"

#include "editor/sDataGridModel.h"
#include "forms/sInplaceEdit.h"
#include "selection/NodeTable.h"

#include "basis/BasisDefs.h"
#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "basis/TextHelpers.h"
#include "basis/widgets/QtColor.h"
#include "basis/CallbackGuard.h"
#include "platform/dataset/MemTableTree.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <functional>
#include <memory>

using ds::Bookmark;
using ds::DataSetState;

namespace {

// The cell editor of each Button style.
int EditStyleOf(int buttonStyle)
{
    switch (buttonStyle) {
    case TsDatagrid::bsJaNein:
    case TsDatagrid::bsListOnly:
    case TsDatagrid::bsList: return esPickList;
    case TsDatagrid::bsDropDown: return esDropDown;
    case TsDatagrid::bsEllipsis: return esEllipsis;
    default: return esSimple;
    }
}

TsGridColumn::TColumnButtonStyleEh ColumnButtonOf(int buttonStyle)
{
    switch (buttonStyle) {
    case TsDatagrid::bsJaNein:
    case TsDatagrid::bsListOnly:
    case TsDatagrid::bsList: return TsGridColumn::cbsAuto;
    case TsDatagrid::bsDropDown: return TsGridColumn::cbsDropDown;
    case TsDatagrid::bsEllipsis: return TsGridColumn::cbsEllipsis;
    default: return TsGridColumn::cbsNone;
    }
}

} // namespace

// --- the cell editor ------------------------------------------------------------------------------------

bool TsDatagrid::CanShowEditor(const QModelIndex& index)
{
    if (!index.isValid() || index.column() != ValueColumn)
        return false;
    bool enabled = true;
    if (OnsEditShow)
        OnsEditShow(this, index.column(), Column(index.column()), enabled);
    return enabled;
}

bool TsDatagrid::CanModify(const QModelIndex& index)
{
    bool enabled = true;
    if (OnsEditModify)
        OnsEditModify(this, index.column(), Column(index.column()), enabled);
    if (index.column() == ValueColumn && NodeReadOnly(NodeAt(index)))
        enabled = false;
    return enabled;
}

bool TsDatagrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool opens = trigger == AllEditTriggers || (editTriggers() & trigger);
    if (opens && index.isValid() && !EditorShowing() && !CanShowEditor(index))
        return false;
    return QTreeView::edit(index, trigger, event);
}

void TsDatagrid::PrepareEditor(TsInplaceEdit& editor, const QModelIndex& index)
{
    const Bookmark node = NodeAt(index);
    QString button = NodeText(node, NodeFields::Button);
    QString liste = NodeText(node, NodeFields::Liste);
    if (OnsEditButtonstyle)
        OnsEditButtonstyle(valueColumn_, button, liste);
    int style = TextToInt(button);
    if (style < bsNone || style > bsEllipsis)
        style = bsNone;
    const QStringList pickList = StylePickList(style, liste);
    valueColumn_->SetButtonStyle(ColumnButtonOf(style));
    valueColumn_->SetPickList(style == bsNone ? QStringList{} : pickList);
    editorStyle_ = style;
    editor.SetEditStyle(EditStyleOf(style));
    editor.SetPickList(valueColumn_->PickList());
    editor.SetDropDownRows(kDropDownRows);
    editorMask_ = ConvertEditMask(NodeText(node, NodeFields::Format));
    ApplyEditMask(editor, editorMask_);
    editorNumber_ = editorMask_.kind == TEditMask::Kind::Number || (OnsNumberValue && OnsNumberValue(this, node));
    // A text the value field cannot hold is refused while it is typed, so that posting keeps the row.
    if (const ds::Field* wert = nodes_->FindField(NodeFields::Wert); wert && editorMask_.kind != TEditMask::Kind::InputMask
        && wert->DataType() == ds::FieldType::String && wert->Size() > 0)
        editor.setMaxLength(wert->Size());
    editor.setReadOnly(!CanModify(index));
    QPalette look = editor.palette();
    look.setColor(QPalette::Base, HighlightColor());
    editor.setPalette(look);
    editor.setAutoFillBackground(true);
    editor.installEventFilter(this);
    connect(&editor, &TsInplaceEdit::ellipsisClicked, this, [this] {
        // After the click has ended, so that a dialog opened by the handler does not
        // run inside the button's mouse handling.
        QMetaObject::invokeMethod(this, [this] { RunUserCommand([this] { EllipsisClick(); }); }, Qt::QueuedConnection);
    });
}

void TsDatagrid::CommitEditor(TsInplaceEdit& editor, const QModelIndex& index)
{
    if (editor.isReadOnly())
        return;
    QString text = editorMask_.kind == TEditMask::Kind::InputMask ? MaskedValue(editorMask_, editor.displayText())
                                                                  : editor.text();
    if (text == editor.StartText)
        return;
    const Bookmark node = NodeAt(index);
    if (OnsCheckValue) {
        const QString reason = OnsCheckValue(this, node, text);
        if (!reason.isEmpty()) {
            RefuseValue(node, text, reason);
            return;
        }
    }
    if (OnsFieldUpdate)
        OnsFieldUpdate(&editor, nodes_, text);
    if (model_->setData(index, text, Qt::EditRole)) {
        editor.StartText = text;
        emit valueCommitted(node, text);
    }
}

void TsDatagrid::RefuseValue(Bookmark node, const QString& text, const QString& reason)
{
    // After the editor has closed: the message, then the text back in the cell. The
    // editor also closes when a dialog of its own takes the focus (the ellipsis): the
    // refusal waits for it, and a value that dialog put in meanwhile wins.
    const QString stored = NodeText(node, NodeFields::Wert);
    auto refuse = std::make_shared<std::function<void()>>();
    *refuse = [this, node, text, reason, stored, weak = std::weak_ptr<std::function<void()>>(refuse)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != window()) {
            if (auto again = weak.lock())
                QTimer::singleShot(50, this, [again] { (*again)(); });
            return;
        }
        if (NodeText(node, NodeFields::Wert) != stored)
            return;
        RunUserCommand([&] {
            ShowError(QStringLiteral("!O"), QString(), Exception(reason, QStringLiteral("sDataGrid_502")));
            if (!GotoNode(node) || !ShowValueEditor())
                return;
            if (TsInplaceEdit* editor = CellEditor()) {
                editor->setText(text);
                editor->setFocus(Qt::OtherFocusReason);
            }
        });
    };
    QTimer::singleShot(0, this, [refuse] { (*refuse)(); });
}

void TsDatagrid::CloseCellEditor()
{
    // The rows are replaced under it: what it holds is dropped.
    if (TsInplaceEdit* editor = CellEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

TsInplaceEdit* TsDatagrid::CellEditor() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? qobject_cast<TsInplaceEdit*>(indexWidget(index)) : nullptr;
}

bool TsDatagrid::EditorShowing() const
{
    return state() == QAbstractItemView::EditingState;
}

bool TsDatagrid::ShowValueEditor()
{
    if (EditorShowing())
        return true;
    QModelIndex index = currentIndex();
    if (!index.isValid())
        return false;
    index = index.siblingAtColumn(ValueColumn);
    if (index != currentIndex())
        setCurrentIndex(index);
    return edit(index, AllEditTriggers, nullptr) && EditorShowing();
}

void TsDatagrid::OpenValueList()
{
    TsInplaceEdit* editor = CellEditor();
    if (!editor || !EditorShowing())
        return;
    if (editor->EditStyle() == esEllipsis)
        editor->EditButtonClick();
    else if (editor->EditStyle() != esSimple)
        editor->OpenList();
}

bool TsDatagrid::HasDialogValue(Bookmark node) const
{
    return !GetParamValue(NodeText(node, NodeFields::Liste), QStringLiteral("Dialog")).isEmpty();
}

void TsDatagrid::EllipsisClick()
{
    TsInplaceEdit* editor = CellEditor();
    QString scratch;
    if (OnsButtonClick)
        OnsButtonClick(editor, nodes_, scratch);
    const Bookmark node = CurrentNode();
    if (valueColumn_->ButtonStyle() == TsGridColumn::cbsEllipsis && HasDialogValue(node)) {
        ServiceRequest request;
        request.component = this;
        request.persistent = valueColumn_;
        request.dataSet = BoundDataSet();
        request.name = QStringLiteral("kxGridBtn.dll");
        request.flag = true;
        QString result;
        if (BasisDefs)
            BasisDefs->RequestService(request, result);
        RefreshBoundValues();
    }
}

QColor TsDatagrid::HighlightColor() const
{
    const QString setting = BasisDefs ? BasisDefs->GetValue(QStringLiteral("StdHighColor")) : QString();
    return ToQColor(TextToColor(setting, clLime));
}

QColor TsDatagrid::InactiveHighlightColor() const
{
    const QColor mark = palette().color(QPalette::Inactive, QPalette::Highlight);
    const QColor base = palette().color(QPalette::Base);
    auto mix = [](int a, int b) { return (a * 2 + b * 3) / 5; };
    return QColor(mix(mark.red(), base.red()), mix(mark.green(), base.green()), mix(mark.blue(), base.blue()));
}

TsDatagrid::CellLook TsDatagrid::CellParams(const QModelIndex& index, int state) const
{
    CellLook look{model_->OwnFont(index), model_->OwnBackground(index)};
    if (OnGetCellParams && index.isValid()) {
        // The cell's stored text; the shown one (brackets, first line) is the model's.
        TsCellParams params{index.row(), index.column(), model_->ds::TreeTableModel::data(index).toString(),
                            palette().color(QPalette::WindowText), model_->NodeOf(index)};
        OnGetCellParams(const_cast<TsDatagrid*>(this), Column(index.column()), look.font, look.background, state,
                        params);
    }
    return look;
}

bool TsDatagrid::FilterEditorKey(TsInplaceEdit& editor, QKeyEvent* event)
{
    const QString typed = event->text();
    if (typed.size() != 1 || typed.at(0).unicode() < 32 || event->modifiers().testFlag(Qt::ControlModifier))
        return false;
    const QChar ch = typed.at(0);
    if (editorNumber_ && ch == QLatin1Char('.') && DecimalSeparator() != ch && !editor.isReadOnly()) {
        // "1.5" is one and a half, whatever the locale writes.
        editor.insert(QString(DecimalSeparator()));
        return true;
    }
    if (editorStyle_ == bsEllipsis)
        return ch == QLatin1Char('+') || ch == QLatin1Char('-');
    if (editorStyle_ != bsListOnly || editor.PickList().isEmpty() || editor.isReadOnly())
        return false;
    const int caret = editor.hasSelectedText() ? editor.selectionStart() : editor.cursorPosition();
    for (const QString& entry : editor.PickList())
        if (caret < entry.size() && entry.at(caret) == ch)
            return false;
    return true;
}

void TsDatagrid::MoveToNextRow()
{
    const QModelIndex next = moveCursor(MoveDown, Qt::NoModifier);
    if (next.isValid() && next.siblingAtColumn(0) != currentIndex().siblingAtColumn(0))
        setCurrentIndex(next.siblingAtColumn(ValueColumn));
}

bool TsDatagrid::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* editor = qobject_cast<TsInplaceEdit*>(watched); editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (FilterEditorKey(*editor, key))
            return true;
        // Enter works as Tab: the value is stored, then the next row is current.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !editor->ListShowing())
            QMetaObject::invokeMethod(this, [this] { RunUserCommand([this] { MoveToNextRow(); }); }, Qt::QueuedConnection);
    }
    // The top-left corner: the header above the tree's indentation.
    if (watched == header()->viewport() && designer_) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            cornerPressed_ = mouse->button() == Qt::LeftButton && mouse->position().x() < indentation();
            if (cornerPressed_)
                return true;
        } else if (event->type() == QEvent::MouseButtonRelease && cornerPressed_) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            cornerPressed_ = false;
            if (mouse->position().x() < indentation() && mouse->position().y() >= 0 &&
                mouse->position().y() < header()->height()) {
                QMetaObject::invokeMethod(this, [this] { RunUserCommand([this] { RunDesigner(); }); }, Qt::QueuedConnection);
                return true;
            }
        }
    }
    return QTreeView::eventFilter(watched, event);
}

// --- keys and mouse ----------------------------------------------------------------------------------------

bool TsDatagrid::HandleEscape(QKeyEvent* event)
{
    if (EditorShowing())
        return false;
    ds::DataSet* bound = BoundDataSet();
    ds::DataSet* data = bound && bound->Active() ? bound : nodes_;
    QWidget* form = window();
    if (data->State() != DataSetState::Browse || !form || form == this || form->property("KeyPreview").toBool())
        return false;
    event->accept();
    if (!escapeFlag_) {
        escapeFlag_ = true;
        return true;
    }
    escapeFlag_ = false;
    QCoreApplication::postEvent(form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    return true;
}

void TsDatagrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Down && mods == Qt::AltModifier) || (key == Qt::Key_F4 && mods == Qt::NoModifier)) {
        if (ShowValueEditor())
            OpenValueList();
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete && mods == Qt::ControlModifier && allowDelete_ && !EditorShowing()) {
        DeleteCurrentRow();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !EditorShowing()) {
        MoveToNextRow();
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        if (!HandleEscape(event))
            QTreeView::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Plus || key == Qt::Key_Minus) {
        const Bookmark node = CurrentNode();
        if (NodeStyle(node) == bsEllipsis) {
            event->accept();
            return;
        }
        const QModelIndex first = currentIndex().siblingAtColumn(0);
        if (!model_->hasChildren(first)) {
            // A value is being typed, not a node opened.
            QAbstractItemView::keyPressEvent(event);
            return;
        }
    }
    if (key != Qt::Key_Escape)
        escapeFlag_ = false;
    QTreeView::keyPressEvent(event);
}

void TsDatagrid::DeleteCurrentRow()
{
    const Bookmark node = CurrentNode();
    if (node == 0 || !allowDelete_)
        return;
    if (MsgBox(QStringLiteral("_JN?"), QStringLiteral("LÖSCHEN"), QStringLiteral("Datensatz löschen ?"),
               QStringLiteral("snavbar_936")) != mrYes)
        return;
    try {
        // Its rows below go with it, so that no row is left without its parent.
        nodes_->Tree().DeleteDescendants(node);
        nodes_->Delete();
    } catch (const Exception& error) {
        ShowError(QStringLiteral("!O"), QString(), error);
    }
}
