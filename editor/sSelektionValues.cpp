// The value dialogs of the selection tree and the restored size of the lookup dialog.

#include "editor/sSelektionValues.h"

#include "editor/sDataGrid.h"
#include "editor/sSelektion.h"
#include "selection/ConditionLabels.h"
#include "selection/NodeCondition.h"
#include "selection/NodeTable.h"
#include "selection/ServerCheck.h"

#include "basis/TextIds.h"
#include "basis/BasisDefs.h"
#include "basis/DateTime.h"
#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "basis/TextHelpers.h"
#include "controls/FSelGrid.h"
#include "controls/SelOperator.h"
#include "controls/sGridBtn.h"
#include "forms/SDATE.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"
#include "platform/fbclient/Worker.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Gets a new value for the current tree node from a dialog and checks values typed there.
// PickNodeValue chooses by the node's group between PickConditionValue and PickSettingValue, and
// TakePickedValue stores the result in Wert. An empty string from the pickers means that nothing
// was picked, so the node stays as it is. Settings pass through RunValueDialog, which opens a
// lookup dialog built from a grid definition file, or turns to the distinct-value pick list when
// the definition names no dialog. For typed text the meaning is different: the refusal methods
// return the reason, and empty means accepted.
QString setting(const char* name) { return BasisDefs->GetValue(QString::fromLatin1(name)); }

// Empty lines are dropped, so an empty definition gives an empty list and each later lookup in it
// answers empty.
QStringList definitionLines(const QString& definition)
{
    return definition.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
}

// The first line with the name wins. Only the first "=" separates, so "Start=NAME=Meier" gives
// "NAME=Meier" for Start. The name is trimmed and compared without case, while the value keeps its
// blanks. A missing name and an empty value look the same to the caller.
QString definitionValue(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0 && line.left(equals).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return {};
}

bool hasDirectory(const QString& name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(name);
}

QString underGrids(const QString& base, const QString& name)
{
    return QDir(QDir(base).filePath(QStringLiteral("Grids"))).filePath(name);
}

// "Designer" is "0" while the lookup dialog exists, and empty again on every path.
class DesignerOff {
public:
    DesignerOff() { BasisDefs->SetValue(QStringLiteral("Designer"), QStringLiteral("0")); }
    ~DesignerOff() { BasisDefs->SetValue(QStringLiteral("Designer"), QString()); }
    // A copy would empty "Designer" at its own end while the first guard is still in force.
    DesignerOff(const DesignerOff&) = delete;
    DesignerOff& operator=(const DesignerOff&) = delete;
};

// How long the lookup dialog waits for its stored size before it opens at the
// designed one: the size is a convenience, the lookup is what the user asked for.
constexpr std::chrono::milliseconds kStoredSizeBound{3000};

// While the dialog's thread waits for a read it needs before it goes on, the input
// meant for its windows is held back, except Esc, which gives up the wait.
class InputHeldBack : public QObject {
public:
    // Installed on the application object, the filter sees events before the windows they are
    // meant for. The loop is held by reference and has to outlive this object.
    explicit InputHeldBack(QEventLoop& loop) : loop_(loop) { qApp->installEventFilter(this); }
    ~InputHeldBack() override { qApp->removeEventFilter(this); }
    bool GaveUp() const { return gaveUp_; }

protected:
    // Returning true swallows the event. Painting and timers fall to the default branch and go on,
    // which keeps the windows drawn and lets the time bound fire. Esc is swallowed as well, so it
    // ends the wait without also closing a window.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                gaveUp_ = true;
                loop_.quit();
            }
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }

private:
    QEventLoop& loop_;
    bool gaveUp_ = false;
};

// The Bildschirm entry of the user table for this program and user; empty when none.
// Read on the dialog's worker: the thread keeps painting and serving its timers with
// the busy cursor; Esc, the bound, a failure or a lost connection leave it empty.
QString storedScreenEntry(const QString& key, fb::Database& database)
{
    // Declared outside the call so that a worker placed in it lives until this function returns;
    // the reference below may point to it.
    std::unique_ptr<fb::Worker> own;
    fb::Worker& worker = fb::Worker::ForOrOwn(database, own);
    const int lane = worker.NewLane();
    // Both settings are read here, on the calling thread, and captured by value. The run therefore
    // uses none of this function's locals, which may be gone if the wait is given up first.
    const QString program = setting("Progname");
    const QString user = setting("Bedname");
    const int run = worker.Submit(lane, [program, user](fb::WorkerRun& read) {
        fb::Statement statement(&read.Db(), &read.Read());
        statement.SetSQL(QStringLiteral("Select PROGRAMM,BEDIENERNR,Bildschirm from Usertable "
                                        "where Programm=:Prog and Upper(BEDIENERNR)=:Bedname"));
        statement.SetParamString(QStringLiteral("Prog"), program);
        statement.SetParamString(QStringLiteral("Bedname"), user);
        statement.ExecQuery();
        if (statement.Next())
            read.Row({statement.AsString(QStringLiteral("Bildschirm"))});
    });
    QString screen;
    bool ended = false;
    QEventLoop loop;
    // Context object of both connections. It is declared after screen, ended and loop, so it is
    // destroyed before them and the handlers cannot be called on dead locals.
    const QObject scope;
    QObject::connect(&worker, &fb::Worker::RowsArrived, &scope, [&](int arrived, const fb::WorkerRows& rows) {
        if (arrived == run && !rows.empty() && !rows.front().empty())
            screen = rows.front().front().toString();
    });
    // The run number is compared because the worker may report on other runs too. Only the end of
    // this run sets ended, and that flag later tells a finished read from a wait that was given
    // up.
    QObject::connect(&worker, &fb::Worker::Finished, &scope, [&](int finished, const fb::RunEnd& end) {
        if (finished != run)
            return;
        ended = true;
        if (end.outcome != fb::RunOutcome::Done)
            screen.clear(); // no user table, or it cannot be read: the designed size stays
        loop.quit();
    });
    // The loop is the timer's receiver, so a timer still pending when the function returns is
    // dropped together with it.
    QTimer::singleShot(kStoredSizeBound, &loop, &QEventLoop::quit);
    {
        // The inner block ends the hold on input as soon as the loop returns, before the result is
        // looked at.
        const InputHeldBack held(loop);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        loop.exec();
        QApplication::restoreOverrideCursor();
    }
    // Reached through Esc or the time bound. The run is cancelled, and a row that has already
    // arrived is ignored.
    if (!ended) {
        worker.Cancel(lane);
        return {};
    }
    // The stored text is itself name=value lines keyed by definition file name: with
    // "X.GBTN=10,20,400,300" the key "X.GBTN" gives "10,20,400,300".
    return definitionValue(definitionLines(screen), key);
}

void centreInWorkArea(QWidget& dialog)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The area's left and top are added because a work area need not begin at 0,0. With left 0,
    // width 1920 and a dialog 400 wide, x is 0 + 960 - 200 = 760.
    dialog.move(area.left() + area.width() / 2 - dialog.width() / 2, area.top() + area.height() / 2 - dialog.height() / 2);
}

QString runLookupDialog(const QString& file, const QStringList& lines, fb::Database& database, QWidget* anchor)
{
    // Declared before the dialog, so it is destroyed after it and the setting still holds while
    // the dialog is torn down.
    const DesignerOff designerOff;
    auto dialog = TsForm::CreateFromMask<TFGridButton>(nullptr, file);
    dialog->SetDatabase(&database);
    dialog->StartValue = definitionValue(lines, QStringLiteral("Start"));
    dialog->ReturnValue = definitionValue(lines, QStringLiteral("Return"));
    dialog->FilterValue = definitionValue(lines, QStringLiteral("Filter"));
    // The size has to be settled before the placement below, since centring computes from the
    // dialog's width and height.
    RestoreDialogSize(*dialog, file, database);
    // Only the presence of Left or Top counts; their numbers are not used as a position.
    const bool belowAnchor = !definitionValue(lines, QStringLiteral("Left")).isEmpty()
        || !definitionValue(lines, QStringLiteral("Top")).isEmpty();
    if (belowAnchor && anchor)
        PlaceBelowControl(*dialog, *anchor);
    else
        centreInWorkArea(*dialog);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    // ReturnValue works in both directions: it takes the definition's Return before exec and is
    // read as the answer after acceptance.
    return dialog->ReturnValue;
}

} // namespace

QString FindGridDefinitionFile(const QString& dialog)
{
    QString name = dialog.trimmed();
    if (name.isEmpty())
        return {};
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".GBTN");
    // A name with a directory is taken as given and not searched for in the Grids folders. Both
    // slash forms count as a directory on any platform.
    if (hasDirectory(name))
        return QFileInfo(name).isFile() ? name : QString();
    for (const char* base : {"MandPfad", "ExePath"}) {
        const QString path = underGrids(setting(base), name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString PickDistinctValue(const QString& table, const QString& column, const QString& start, const fb::Database& database)
{
    // Names that make no statement are refused here, with the reason.
    PickListStatement(table, column, database.SqlDialect());
    // Carries the start value into the pick list and the picked value out of it. Picking an empty
    // value therefore looks like cancelling to the caller.
    QString value = start;
    if (!SelectColumnValue(QStringLiteral("Auswahl für ") + column, table, column, value, &database))
        return {};
    return value;
}

QString RunValueDialog(const QString& definition, fb::Database& database, QWidget* anchor)
{
    const QStringList lines = definitionLines(definition);
    const QString start = definitionValue(lines, QStringLiteral("Start"));
    const QString dialog = definitionValue(lines, QStringLiteral("Dialog"));
    if (dialog.trimmed().isEmpty()) {
        // Without a table no statement can be made: the pick list says why.
        return PickDistinctValue(QString(), TextBefore(start, QLatin1Char('=')), TextAfter(start, QLatin1Char('=')),
                                 database);
    }
    const QString file = FindGridDefinitionFile(dialog);
    if (file.isEmpty())
        return {};
    const QString answer = runLookupDialog(file, lines, database, anchor);
    // An answer "NAME=Meier=2" yields "Meier=2". An answer without "=" counts as nothing picked.
    const qsizetype equals = answer.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : answer.mid(equals + 1);
}

bool RestoreDialogSize(QWidget& dialog, const QString& definitionFile, fb::Database& database)
{
    // The setting and the connection are tested first, so the wait for the stored entry is entered
    // only when its result can be used. Each false return leaves the dialog's size untouched.
    if (BasisDefs->ListValue(QStringLiteral("Bediener"), QStringLiteral("SaveWindowSize"), -1) != QLatin1String("1"))
        return false;
    if (!database.Connected())
        return false;
    const QString entry = storedScreenEntry(QFileInfo(definitionFile).fileName(), database);
    if (entry.trimmed().isEmpty())
        return false;
    // At least four numbers are needed and further parts are ignored. One part among the first
    // four that is no number rejects the whole entry.
    const QStringList parts = entry.split(QLatin1Char(','));
    if (parts.size() < 4)
        return false;
    int numbers[4];
    for (int i = 0; i < 4; ++i)
        if (!TryTextToInt(parts.at(i).trimmed(), numbers[i]))
            return false;
    // All four have to be zero. An entry such as "10,10,0,0" does not maximise; it fails the size
    // test further down.
    if (numbers[0] == 0 && numbers[1] == 0 && numbers[2] == 0 && numbers[3] == 0) {
        dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
        return true;
    }
    int zoom = TextToInt(setting("Zoom"));
    if (zoom <= 0)
        zoom = 100;
    // The third and fourth numbers are width and height: 400 at a zoom of 125 becomes 500. The
    // first two only take part in the test for zeros, so no position is restored here.
    const int width = int(std::lround(double(numbers[2]) * zoom / 100));
    const int height = int(std::lround(double(numbers[3]) * zoom / 100));
    if (width <= 0 || height <= 0)
        return false;
    // A stored size larger than the screen is cut to its work area.
    QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    // Without a screen the rectangle takes the wanted size itself, which makes the cut below do
    // nothing.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, width, height);
    dialog.resize(std::min(width, area.width()), std::min(height, area.height()));
    return true;
}

// ---- the editor's side ----------------------------------------------------------------------

QString TForm1::PickConditionValue()
{
    try {
        const TSelectionModel& model = *model_;
        const ds::Bookmark node = GR_1->CurrentNode();
        const QString label = ConditionRest(model.NodeText(node, NodeFields::Bezeichnung), model.Words.andWord,
                                            model.Words.orWord);
        const QString alias = LabelToken(label, 0);
        // A label whose first token is no known alias has no column to pick from, so the pick ends
        // quietly instead of raising an error.
        if (alias.isEmpty() || !model.FieldList.Aliases().contains(alias, Qt::CaseInsensitive))
            return {};
        const QString reference = model.FieldList.FieldReference(alias);
        const QString table = TextBefore(reference, QLatin1Char('.'));
        const QString column = TextAfter(reference, QLatin1Char('.'));
        if (column.isEmpty())
            return {};
        const ListWordInfo* list = RecognizedListWord(LabelToken(label, 1));
        const QString current = model.NodeText(node, NodeFields::Wert);
        if (list && (list->kind == ListWord::OneOf || list->kind == ListWord::NoneOf)) {
            // A list ticks several values; the ticked ones become the list.
            PickListStatement(table, column, FIB_Main->SqlDialect());
            // Holds the current list on the way in, so its values can start out ticked, and the
            // chosen list on the way out.
            QStringList values = SplitValueList(current);
            if (!SelectColumnValues(QStringLiteral("Auswahl für ") + column, table, column, values, FIB_Main.get()))
                return {};
            return JoinValueList(values);
        }
        if (list && list->kind == ListWord::AnniversaryIn)
            return {};
        const bool dateField = model.FieldList.TypeLetter(alias) == QLatin1String("D");
        // Picks one value, for a single comparison as well as for either end of a range. Unlike in
        // RunValueDialog, an answer without "=" is taken whole.
        const auto pickOne = [&](const QString& start) {
            if (dateField)
                return PickConditionDate(start);
            const QString answer = PickDistinctValue(table, column, start, *FIB_Main);
            return answer.contains(QLatin1Char('=')) ? answer.mid(answer.indexOf(QLatin1Char('=')) + 1) : answer;
        };
        // One-of, none-of and anniversary words have already returned, so any other recognised
        // word is handled as a range. A new list word with a different shape needs its own branch
        // before this one.
        if (list) {
            // A range: its first value, then its second; backing out of either keeps both.
            const QStringList bounds = SplitValueList(current);
            // value(0) and value(1) give an empty string when the list is shorter, so a condition
            // without a value yet starts both picks empty.
            const QString from = pickOne(bounds.value(0));
            const QString to = from.isEmpty() ? QString() : pickOne(bounds.value(1));
            return to.isEmpty() ? QString() : JoinValueList({from, to});
        }
        return pickOne(current);
    } catch (const Exception& e) {
        // Errors from the pick, such as a refused table or column name, end here as a message. The
        // empty result then leaves the node's value alone.
        MsgBox(QStringLiteral("!O"), QStringLiteral("Grid-Aufruf Fehler"), e.message(), QStringLiteral("selektion_958"));
        return {};
    }
}

QString TForm1::PickConditionDate(const QString& current)
{
    // A date is picked in the calendar rather than from every stored value.
    TsDatum dialog(this);
    // Text that is no date resets start to 0, which SetStartDate takes as today.
    TDateTime start = 0;
    if (!TryStrToDateTime(current, start))
        start = 0;
    dialog.SetStartDate(start);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return DateToStr(dialog.SelectedDate);
}

QString TForm1::PickSettingValue()
{
    try {
        const TSelectionModel& model = *model_;
        const ds::Bookmark node = GR_1->CurrentNode();
        const QString definition = model.NodeText(node, NodeFields::Liste);
        if (!model.NodeText(node, NodeFields::Button).startsWith(QLatin1Char('5')) || definition.trimmed().isEmpty())
            return {};
        QStringList lines = definitionLines(definition);
        // The definition's Start supplies only the column; its value part is replaced by the
        // node's current one. With "Start=NAME=Alt" and Wert "Meier", the dialog gets
        // "Start=NAME=Meier".
        const QString column = TextBefore(definitionValue(lines, QStringLiteral("Start")), QLatin1Char('='));
        if (column.trimmed().isEmpty())
            return {};
        const QString start = column + QLatin1Char('=') + model.NodeText(node, NodeFields::Wert);
        // Old Start lines have to go before the new one is appended, because definitionValue
        // returns the first match. The name is compared in the same way as there, trimmed and
        // without case.
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString& line) {
                                       return line.section(QLatin1Char('='), 0, 0).trimmed().compare(
                                                  QLatin1String("Start"), Qt::CaseInsensitive)
                                           == 0;
                                   }),
                    lines.end());
        lines << QStringLiteral("Start=") + start;
        // The grid is only the anchor: the dialog is placed below it when the definition has a
        // Left or Top value, and centred otherwise.
        return RunValueDialog(lines.join(QStringLiteral("\r\n")), *FIB_Main, GR_1);
    } catch (const Exception& e) {
        MsgBox(QStringLiteral("!O"), QStringLiteral("Grid-Aufruf Fehler"), e.message(), QStringLiteral("selektion_2402"));
        return {};
    }
}

bool TForm1::HasValueDialog() const
{
    const TSelectionModel& model = *model_;
    const ds::Bookmark node = GR_1->CurrentNode();
    const int row = CurrentTreeRow();
    const int id = model.NodeId(node);
    if (row <= 0)
        return false;
    // The group's own node is excluded, as it carries no condition. True is no promise of a pick:
    // PickConditionValue can still return empty, for instance for an unknown alias.
    if (id != model.ConditionGroupId && model.IsInGroup(row, model.ConditionGroupId, true))
        return true;
    // Repeats the Button and Liste tests of PickSettingValue. The two have to change together, or
    // a dialog would be offered that never opens.
    return id != model.SettingsGroupId && model.IsInGroup(row, model.SettingsGroupId, true)
        && model.NodeText(node, NodeFields::Button).startsWith(QLatin1Char('5'))
        && !model.NodeText(node, NodeFields::Liste).trimmed().isEmpty();
}

void TForm1::PickNodeValue(QObject* cellEditor)
{
    // The grid may close its cell editor while a value dialog is open.
    const QPointer<QObject> editor(cellEditor);
    const TSelectionModel& model = *model_;
    const int row = CurrentTreeRow();
    const int id = model.NodeId(GR_1->CurrentNode());
    if (row <= 0)
        return;
    QString value;
    if (id != model.ConditionGroupId && model.IsInGroup(row, model.ConditionGroupId, true))
        value = PickConditionValue();
    else if (id != model.SettingsGroupId && model.IsInGroup(row, model.SettingsGroupId, true))
        value = PickSettingValue();
    // Since empty stands for backing out, a dialog cannot be used to clear a value. If the cell
    // editor was destroyed meanwhile, the pointer is null here and the value is posted directly.
    if (!value.isEmpty())
        TakePickedValue(value, editor.data());
}

void TForm1::TakePickedValue(const QString& value, QObject* cellEditor)
{
    ds::MemTable& nodes = model_->NodeTable();
    // A row already being edited is left in that state, so changes pending in it are kept along
    // with the new value.
    if (nodes.State() == ds::DataSetState::Browse)
        nodes.Edit();
    nodes.FieldByName(NodeFields::Wert)->SetAsString(value);
    // An open cell editor writes its text back when it closes: it shows the value too.
    if (auto* edit = qobject_cast<QLineEdit*>(cellEditor)) {
        edit->setText(value);
    } else {
        // Without an editor the grid shows stored rows: the value is posted now, as
        // leaving the row would.
        nodes.Post();
    }
    // Called last in both cases, when the table already holds the new value.
    TreeValueChanged();
}

// ------------------------------------------------------------------ values checked where typed

QString TForm1::ConditionValueRefusal(const QString& label, const QString& value)
{
    // The checks run from cheap to costly: an empty value is accepted at once, then the local
    // check runs, and only then is the server asked.
    if (value.isEmpty())
        return QString();
    const QString problem = ConditionValueProblem(label, value);
    if (!problem.isEmpty())
        return problem;
    // Without a connection the local check alone decides, so typing is not blocked while the
    // database is away.
    if (!FIB_Main->Connected())
        return QString();
    const QString alias = ParseCondition(label).alias;
    // A value may consist of several parts, each converted separately for the field's type. The
    // first one the server refuses ends the loop and is named in the reason.
    for (const QString& part : ValuesToConvert(label, value, model_->FieldList)) {
        QString why;
        if (!ServerConverts(*FIB_Main, part, model_->FieldList.TypeLetter(alias), &why))
            return ValueDoesNotFit(part, alias, why);
    }
    return QString();
}

bool TForm1::IsConditionNode(ds::Bookmark node) const
{
    const TSelectionModel& model = *model_;
    // The row is looked up for the given node, not taken from the current row, so this also
    // answers for nodes that are not selected.
    const int row = model.NodeTable().Tree().ShownRowOf(node);
    return model.NodeId(node) != model.ConditionGroupId && model.IsInGroup(row, model.ConditionGroupId, true);
}

QString TForm1::TypedValueRefusal(ds::Bookmark node, const QString& text)
{
    // Nodes outside the condition group are not checked here, and their text is accepted.
    if (!IsConditionNode(node))
        return QString();
    return ConditionValueRefusal(model_->NodeText(node, NodeFields::Bezeichnung), text);
}

bool TForm1::IsNumberCondition(ds::Bookmark node) const
{
    if (!IsConditionNode(node))
        return false;
    const QString label = model_->NodeText(node, NodeFields::Bezeichnung);
    // The value is passed as empty, so the kind is read from the label and the field list alone
    // and does not depend on what has been typed so far.
    return ReadNodeCondition(label, QString(), model_->FieldList).kind == ValueKind::Number;
}
