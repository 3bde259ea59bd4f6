// "SQL übernehmen": an SQL condition read into the current selection's tree, in place
// of its conditions, as one step of the undo history.

#include "editor/sSelektionSqlImport.h"

#include "editor/sSelektion.h"
#include "selection/NodeTable.h"

#include "forms/sGridUi.h"

#include "basis/CallbackGuard.h"
#include "basis/Names.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTextBlock>
#include <QVBoxLayout>

TFSqlUebernehmen::TFSqlUebernehmen(QWidget* owner) : TsForm(owner) {}

// Creates the child widgets; their pointers are null before this has run, so SetSqlText and
// BT_OKClick need it done first.
void TFSqlUebernehmen::BuildLayout()
{
    setObjectName(QStringLiteral("FSqlUebernehmen"));
    setWindowTitle(TextById(QStringLiteral("SQL übernehmen"), QStringLiteral("selektion_2480")));
    setFont(ArialPixels(12));
    resize(560, 280);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    LA_SQL = new QLabel(TextById(QStringLiteral("&Bedingung (der Text nach WHERE):"), QStringLiteral("selektion_2481")), this);
    LA_SQL->setObjectName(QStringLiteral("LA_SQL"));
    ME_SQL = new QPlainTextEdit(this);
    ME_SQL->setObjectName(QStringLiteral("ME_SQL"));
    ME_SQL->setTabChangesFocus(true);
    LA_SQL->setBuddy(ME_SQL);
    // A refusal's marked positions fit only the text that was refused, so the first edit takes
    // message and mark away.
    connect(ME_SQL, &QPlainTextEdit::textChanged, this, [this] { clearRefusal(); });
    LA_Fehler = new QLabel(this);
    LA_Fehler->setObjectName(QStringLiteral("LA_Fehler"));
    LA_Fehler->setWordWrap(true);
    LA_Fehler->setStyleSheet(QStringLiteral("color: #b00000;"));
    LA_Fehler->hide();
    layout->addWidget(LA_SQL);
    layout->addWidget(ME_SQL, 1);
    layout->addWidget(LA_Fehler);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    BT_OK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"), this);
    BT_OK->setObjectName(QStringLiteral("BT_OK"));
    BT_Cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Abbrechen"), this);
    BT_Cancel->setObjectName(QStringLiteral("BT_Cancel"));
    buttons->addWidget(BT_OK);
    buttons->addWidget(BT_Cancel);
    layout->addLayout(buttons);
    connect(BT_OK, &QPushButton::clicked, this, [this] { RunUserCommand([this] { BT_OKClick(); }); });
    connect(BT_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter belongs to the text; Ctrl+Enter confirms from it.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] { RunUserCommand([this] { BT_OKClick(); }); });
    }
}

void TFSqlUebernehmen::SetSqlText(const QString& sql)
{
    ME_SQL->setPlainText(sql);
    ME_SQL->moveCursor(QTextCursor::End);
}

// Conditions is assigned only when the whole text could be read; a refusal leaves it as it was and
// the dialog open. Without a field list the text is read against an empty one.
void TFSqlUebernehmen::BT_OKClick()
{
    try {
        Conditions = ReadSqlCondition(ME_SQL->toPlainText(), Fields ? *Fields : TFieldList());
    } catch (const ESqlConditionUnreadable& refusal) {
        showRefusal(refusal);
        return;
    }
    accept();
}

void TFSqlUebernehmen::showRefusal(const ESqlConditionUnreadable& refusal)
{
    LA_Fehler->setText(refusal.message());
    LA_Fehler->show();
    // The part stays marked while the user moves the cursor to mend it.
    QTextCursor part(ME_SQL->document());
    part.setPosition(refusal.Position());
    // Moving with KeepAnchor selects from the first position up to, but not including, the second:
    // position 5 and length 3 mark the characters 5, 6 and 7.
    part.setPosition(refusal.Position() + refusal.Length(), QTextCursor::KeepAnchor);
    QTextEdit::ExtraSelection mark;
    mark.cursor = part;
    mark.format.setBackground(QColor(255, 200, 200));
    mark.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    mark.format.setUnderlineColor(Qt::red);
    // Extra selections are drawn over the text without changing the document. No textChanged
    // follows, so clearRefusal does not remove the refusal just shown.
    ME_SQL->setExtraSelections({mark});
    // A second cursor without a selection: typing inserts at the start of the marked part instead
    // of replacing it.
    QTextCursor at(ME_SQL->document());
    at.setPosition(refusal.Position());
    ME_SQL->setTextCursor(at);
    ME_SQL->setFocus(Qt::OtherFocusReason);
}

void TFSqlUebernehmen::clearRefusal()
{
    // The label's hidden state doubles as the sign that no refusal stands, so ordinary typing
    // returns here.
    if (LA_Fehler->isHidden())
        return;
    LA_Fehler->hide();
    LA_Fehler->clear();
    ME_SQL->setExtraSelections({});
}

// ------------------------------------------------------------------ the command

namespace {

// The tree now says what OK returns: a default-filter node left at "JA" would return
// the host's own filter instead of the conditions just taken from it.
void stopUsingHostFilter(TSelectionModel& model)
{
    for (const ds::Bookmark node : model.NodeTable().Tree().TreeOrder()) {
        // GotoNode comes last in the condition, so the cursor moves only to nodes that match, and
        // a node it cannot reach is skipped. Edit and Post below work on the cursor's row and rely
        // on that move.
        if (!SameName(model.NodeText(node, NodeFields::Feldname), QLatin1String("vorgabe"))
            || !SameName(model.NodeText(node, NodeFields::Wert), QLatin1String("JA")) || !model.GotoNode(node))
            continue;
        ds::MemTable& table = model.NodeTable();
        table.Edit();
        SetFieldText(*table.FieldByName(NodeFields::Wert), QStringLiteral("NEIN"));
        table.Post();
    }
}

} // namespace

// Without a condition group in the tree there is nothing to replace, and the command ends before
// the dialog opens. Cancelling leaves the model untouched, as every change to it happens inside
// RunTreeCommand.
void TForm1::TakeSqlCommand()
{
    TSelectionModel& model = *model_;
    if (model.FindNodeById(model.ConditionGroupId) == 0)
        return;
    std::unique_ptr<TFSqlUebernehmen> dialog = TsForm::Create<TFSqlUebernehmen>(this);
    // The dialog only borrows the model's list; it runs modally and is destroyed when this
    // function returns.
    dialog->Fields = &model.FieldList;
    dialog->SetSqlText(HostParams().Value(u"FilterSQL"));
    if (dialog->exec() != QDialog::Accepted)
        return;
    RunTreeCommand([&] {
        model.ReplaceConditions(dialog->Conditions);
        stopUsingHostFilter(model);
        // stopUsingHostFilter may have left the cursor on a default-filter node, so it goes back
        // to the condition group before the grid is refreshed. The group is looked up by its id
        // again, after its conditions were replaced.
        model.GotoNode(model.FindNodeById(model.ConditionGroupId));
        RefreshGrid();
        return true;
    });
}
