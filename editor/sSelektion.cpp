// TForm1: creation, layout, showing, closing and OK. The stored-selection list is in
// sSelektionList.cpp, the field list panel in sSelektionFields.cpp, the tree's display
// rules in sSelektionRules.cpp and the skin in sSelektionSkin.cpp.

#include "editor/sSelektion.h"
#include "editor/UndoHistory.h"
#include "editor/sSelektionLive.h"
#include "editor/sSelektionPreview.h"
#include "platform/fbclient/Worker.h"

#include "editor/sSelektionSkin.h"
#include "editor/sDataGrid.h"

#include "forms/sGrid.h"
#include "forms/sNavBar.h"
#include "platform/dataset/DataSource.h"
#include "platform/fbclient/Database.h"
#include "selection/ConditionLabels.h"
#include "selection/HostConnection.h"
#include "selection/NodeTable.h"

#include "basis/BasisDefs.h"
#include "basis/Exceptions.h"
#include "basis/FlagScope.h"
#include "basis/MsgBox.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"
#include "basis/CallbackGuard.h"
#include "basis/widgets/ZoomLook.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The buttons take no focus, so a click leaves it in the list or tree the command works on.
QToolButton* speedButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(28, 26);
    return button;
}

// The host program's own path with the extension ".sel".
QString DefaultSelectionFile()
{
    // ExePath "C:/App" with ExeName "Host.exe" gives "C:/App/Host.sel". Only the last extension is
    // replaced, so "Host.v2.exe" gives "Host.v2.sel". BasisDefs must exist before the form is
    // created.
    const QFileInfo exe(PathJoin(BasisDefs->GetValue(QStringLiteral("ExePath")), BasisDefs->GetValue(QStringLiteral("ExeName"))));
    return PathJoin(exe.path(), exe.completeBaseName() + QStringLiteral(".sel"));
}

} // namespace

// ------------------------------------------------------------------ creation

TForm1::TForm1(QWidget* owner, THostParams hostParams)
    : TsForm(owner), model_(std::make_unique<TSelectionModel>(std::move(hostParams))), FIB_Main(std::make_unique<fb::Database>())
{
    model_->SavingQuietly = false;
    // This default holds until ShowDialog finds a file name in the host parameters. The database
    // is only configured here; ConnectDatabase opens it later.
    model_->SelectionFile = DefaultSelectionFile();
    FIB_Main->SetCharacterSet(QStringLiteral("WIN1252"));
    FIB_Main->SetSqlDialect(1);
}

TForm1::~TForm1()
{
    // done stops these two as well; stopping them here covers a form destroyed without being
    // closed. It must happen before the worker, the widgets and the connection they may use go
    // away.
    if (live_)
        live_->Stop();
    if (preview_)
        preview_->Stop();
    // Both attachments detach at the same time: the worker's in its thread.
    if (worker_)
        worker_->End();
    // The shared pointer is cleared only while it still points to this form's database, so a
    // database set by someone else stays in place.
    if (BasisDefs && BasisDefs->CurrentDatabase == FIB_Main.get())
        BasisDefs->CurrentDatabase = nullptr;
    // Qt keeps one tool tip font for the whole application, so the host's own is put back. The
    // member is empty when ShowDialog never got past connecting.
    if (hostToolTipFont_)
        QToolTip::setFont(*hostToolTipFont_);
    // The handlers reach into the widgets; they go first.
    model_->DetachListHandlers();
    model_->OnSelectionDisplayed = nullptr;
    model_->OnFieldListChanged = nullptr;
    model_->OnStampChanged = nullptr;
    // The controls and the data source follow the model's tables; they go before them.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    // Left to QObject, the children would be deleted in the base class destructor, when the member
    // model_ and its tables are already gone.
    delete ds1;
    try {
        FIB_Main->Disconnect();
    } catch (const Exception&) {
        // The connection is gone either way.
    }
    // The worker object was built on FIB_Main, so it is released while that member still exists,
    // and only after the main connection has had its own time to detach.
    worker_.reset();
}

void TForm1::BuildLayout()
{
    setObjectName(QStringLiteral("Form1"));
    setFont(ArialPixels(13));
    resize(735, 471);
    // Below this the tree, the lists and the stamp are no longer usable (scaled with the zoom).
    setMinimumSize(560, 340);

    // The data source comes first because the navigator and the selection list bind to it while
    // they are being built.
    ds1 = new ds::DataSource(&model_->SelectionList(), this);
    ds1->setObjectName(QStringLiteral("ds1"));
    SK_Design = new TSkinData(this);
    SK_Design->setObjectName(QStringLiteral("SK_Design"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildNavigator();
    outer->addWidget(sNavBar1);

    spli = new QSplitter(Qt::Horizontal, this);
    spli->setObjectName(QStringLiteral("spli"));
    spli->setChildrenCollapsible(false);
    // Each of these creates its panel as a child of the splitter, which takes children in creation
    // order. The list is pane 0, the fields pane 1 and the tree pane 2; the handle numbers, the
    // sizes and the stretch factor below depend on that order.
    buildSelectionList();
    buildFieldPanel();
    buildTreePanel();
    // Handle 1 lies between the list and the fields, handle 2 between the fields and the tree;
    // QSplitter keeps handle 0 hidden.
    spli->handle(1)->setObjectName(QStringLiteral("spli2"));
    spli->handle(2)->setObjectName(QStringLiteral("spli1"));
    // The widths add up to the form's 735. Only the tree pane is given a stretch factor, so it
    // takes the extra width when the window grows.
    spli->setSizes({180, 190, 365});
    spli->setStretchFactor(2, 1);
    pan5->hide();
    outer->addWidget(spli, 1);

    buildBottomPanel();
    outer->addWidget(Panel1);
    buildMenus();
    // The preview is only created here; ShowDialog starts it once the database is connected.
    preview_ = new TSelektionPreview(*this);

    ME_1 = new QPlainTextEdit(this);
    ME_1->setObjectName(QStringLiteral("ME_1"));
    ME_1->setReadOnly(true);
    ME_1->hide();
    ME_1->installEventFilter(this);

    // Opening and closing are answered by the dialog; Enter belongs to the controls.
    BT_OK->setAutoDefault(false);
    BT_Cancel->setAutoDefault(false);
}

void TForm1::buildNavigator()
{
    sNavBar1 = new TsNavBar(this);
    sNavBar1->setObjectName(QStringLiteral("sNavBar1"));
    sNavBar1->SetOptions(TsNavBar::TsNavBarOptions(TsNavBar::nbInsert) | TsNavBar::nbSave);
    sNavBar1->SetDataSource(ds1);
    sNavBar1->Loaded();
    sNavBar1->setFixedHeight(32);
    sNavBar1->OnButtonClick = [this](QObject* sender, bool& ok) { NavigatorButtonClick(sender, ok); };

    SB_Feldliste = new QToolButton(sNavBar1);
    SB_Feldliste->setObjectName(QStringLiteral("SB_Feldliste"));
    SB_Feldliste->setText(QStringLiteral("&Feldliste"));
    SB_Feldliste->setCheckable(true);
    SB_Feldliste->setAutoRaise(true);
    SB_Feldliste->setFocusPolicy(Qt::NoFocus);
    SB_Feldliste->setEnabled(false);
    SB_Feldliste->setMinimumHeight(28);
    sNavBar1->ExitBar()->InsertInFront(SB_Feldliste);
    connect(SB_Feldliste, &QToolButton::toggled, this, &TForm1::SB_FeldlisteToggled);
}

void TForm1::buildSelectionList()
{
    pan2 = NewPanel(spli, QStringLiteral("pan2"));
    pan2->setMinimumWidth(80);
    auto* layout = new QVBoxLayout(pan2);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pan3 = new QLabel(QStringLiteral("  Name"), pan2);
    pan3->setObjectName(QStringLiteral("pan3"));
    pan3->setMinimumHeight(20);
    layout->addWidget(pan3);

    GR_Sel = new TsGrid(pan2);
    GR_Sel->setObjectName(QStringLiteral("GR_Sel"));
    // Three fields get a column, but only Bezeichnung is visible; the two change stamps are in the
    // grid without being shown.
    for (const QString& field : {SelectionFields::Bezeichnung, SelectionFields::AendBed, SelectionFields::AendDatum}) {
        TsGridColumn* column = GR_Sel->Columns()->Add();
        column->SetFieldName(field);
        column->SetVisible(field == SelectionFields::Bezeichnung);
    }
    // The label pan3 above the grid serves as its title, so the grid's own title row is switched
    // off.
    GR_Sel->SetOptions(GR_Sel->Options() & ~TsGrid::TDBGridOptions(TsGrid::dgTitles));
    GR_Sel->SetAutoFitColWidths(true);
    GR_Sel->SetDataSource(ds1);
    GR_Sel->installEventFilter(this);
    layout->addWidget(GR_Sel, 1);
}

void TForm1::buildFieldPanel()
{
    pan5 = NewPanel(spli, QStringLiteral("pan5"));
    pan5->setMinimumWidth(80);
    auto* layout = new QVBoxLayout(pan5);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    la4 = new QLabel(QStringLiteral("  Feldliste"), pan5);
    la4->setObjectName(QStringLiteral("la4"));
    la4->setMinimumHeight(20);
    layout->addWidget(la4);
    LB_Fields = new QListWidget(pan5);
    LB_Fields->setObjectName(QStringLiteral("LB_Fields"));
    LB_Fields->setDragEnabled(true);
    LB_Fields->installEventFilter(this);
    // A double click on a field runs the same command as the plus button, and like it goes through
    // RunUserCommand.
    connect(LB_Fields, &QListWidget::itemDoubleClicked, this, [this] { RunUserCommand([this] { SB_AddClick(); }); });
    layout->addWidget(LB_Fields, 1);

    Panel2 = NewPanel(pan5, QStringLiteral("Panel2"));
    auto* strip = new QHBoxLayout(Panel2);
    strip->setContentsMargins(2, 2, 2, 2);
    SB_Add = speedButton(Panel2, QStringLiteral("SB_Add"), QStringLiteral("+"), QStringLiteral("UND"));
    SB_OR = speedButton(Panel2, QStringLiteral("SB_OR"), QStringLiteral("\u2228"), QStringLiteral("ODER"));
    SB_Delete = speedButton(Panel2, QStringLiteral("SB_Delete"), QStringLiteral("\u2212"), QStringLiteral("Löschen"));
    connect(SB_Add, &QToolButton::clicked, this, [this] { RunUserCommand([this] { SB_AddClick(); }); });
    connect(SB_OR, &QToolButton::clicked, this, [this] { RunUserCommand([this] { SB_ORClick(); }); });
    connect(SB_Delete, &QToolButton::clicked, this, [this] { RunUserCommand([this] { SB_DeleteClick(); }); });
    strip->addWidget(SB_Add);
    strip->addWidget(SB_OR);
    strip->addWidget(SB_Delete);
    strip->addStretch();
    layout->addWidget(Panel2);
}

void TForm1::buildTreePanel()
{
    pan4 = NewPanel(spli, QStringLiteral("pan4"));
    auto* layout = new QVBoxLayout(pan4);
    layout->setContentsMargins(0, 0, 0, 0);
    GR_1 = new TsDatagrid(pan4);
    GR_1->setObjectName(QStringLiteral("GR_1"));
    // The model owns the tree and its rules; the grid shows it.
    GR_1->SetNodeTable(&model_->NodeTable());
    GR_1->SetDesigner(false);
    // The form sizes the columns itself (FitValueColumn) and draws the cells by its rules.
    GR_1->SetAutoFitColWidths(false);
    GR_1->header()->resizeSection(TsDatagrid::LabelColumn, 192);
    GR_1->header()->resizeSection(TsDatagrid::ValueColumn, 142);
    // OwnBackground prefers a column's own colour, so ordinary value cells start from the base
    // colour here instead of the model's default. TreeCellParams can still change it per cell.
    GR_1->Column(TsDatagrid::ValueColumn)->SetColor(palette().color(QPalette::Base));
    GR_1->OnGetCellParams = [this](TsDatagrid*, TsGridColumn*, QFont& font, QColor& background, int,
                                   TsCellParams& params) { TreeCellParams(params.record, params.col, font, background); };
    GR_1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid takes both answers as text: the style number as digits and the choices joined by
    // line breaks. Style 2 with the choices A and B gives "2" and "A", CR LF, "B".
    GR_1->OnsEditButtonstyle = [this](TsGridColumn*, QString& button, QString& liste) {
        int style = 0;
        QStringList list;
        ValueEditStyle(GR_1->CurrentNode(), style, list);
        button = QString::number(style);
        liste = list.join(QStringLiteral("\r\n"));
    };
    GR_1->OnsButtonClick = [this](QObject* editor, ds::DataSet*, QString&) {
        RunUserCommand([this, editor] { PickNodeValue(editor); });
    };
    GR_1->OnsCheckValue = [this](TsDatagrid*, ds::Bookmark node, const QString& text) {
        return TypedValueRefusal(node, text);
    };
    GR_1->OnsNumberValue = [this](TsDatagrid*, ds::Bookmark node) { return IsNumberCondition(node); };
    GR_1->installEventFilter(this);
    connect(GR_1, &TsDatagrid::currentNodeChanged, this, [this] { UpdateTreeButtons(); });
    // Both steps share one command, so an exception while the tree takes the new value also keeps
    // that value from being recorded.
    connect(GR_1, &TsDatagrid::valueCommitted, this, [this] {
        RunUserCommand([this] {
            TreeValueChanged();
            RecordTypedValue();
        });
    });
    InstallCommands();
    pan4->installEventFilter(this);
    layout->addWidget(GR_1);
}

void TForm1::buildBottomPanel()
{
    Panel1 = NewPanel(this, QStringLiteral("Panel1"));
    Panel1->setFixedHeight(40);
    auto* layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(8, 6, 8, 6);
    LA_Aenderung = new QLabel(QStringLiteral("Letzte Änderung:"), Panel1);
    LA_Aenderung->setObjectName(QStringLiteral("LA_Aenderung"));
    LA_Aenderung->setFont(ArialPixels(12));
    // A new stamp repaints the label only, not the panel's layout.
    LA_Aenderung->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The label takes the disabled text colour but stays enabled, so it only looks grey.
    QPalette inactive = LA_Aenderung->palette();
    inactive.setColor(QPalette::WindowText, palette().color(QPalette::Disabled, QPalette::WindowText));
    LA_Aenderung->setPalette(inactive);
    BT_OK = new QPushButton(QStringLiteral("&OK"), Panel1);
    BT_OK->setObjectName(QStringLiteral("BT_OK"));
    BT_Cancel = new QPushButton(QStringLiteral("&Abbruch"), Panel1);
    BT_Cancel->setObjectName(QStringLiteral("BT_Cancel"));
    connect(BT_OK, &QPushButton::clicked, this, &TForm1::BT_OKClick);
    connect(BT_Cancel, &QPushButton::clicked, this, &TForm1::BT_CancelClick);
    // The stretch gives the label all spare width and keeps the two buttons at the right edge.
    layout->addWidget(LA_Aenderung, 1);
    layout->addWidget(BT_OK);
    layout->addWidget(BT_Cancel);
}

void TForm1::buildMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Every entry runs its command through RunUserCommand. The menu is the context object of the
    // connection, so the copied command goes away with the menu.
    auto add = [](QMenu* menu, const QString& name, const QString& text, std::function<void()> command) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        QObject::connect(action, &QAction::triggered, menu, [command] { RunUserCommand(command); });
        return action;
    };
    add(PopupMenu1, QStringLiteral("Feldlisteaendern1"), QStringLiteral("Feldliste ändern"), [this] { EditFieldListCommand(); });
    PopupMenu1->addSeparator();
    add(PopupMenu1, QStringLiteral("Selektionladen1"), QStringLiteral("Selektion laden"), [this] { ChooseAndLoad(); });
    add(PopupMenu1, QStringLiteral("SelektionSpeichern1"), QStringLiteral("Selektion Speichern"), [this] { ChooseAndSave(); });
    PopupMenu1->addSeparator();
    add(PopupMenu1, QStringLiteral("SQLWhereClausel1"), QStringLiteral("SQL- Where Clausel"), [this] { ShowWhereClause(); });
    PopupMenu1->addSeparator();
    add(PopupMenu1, QStringLiteral("SelektionenPruefen1"),
        TextById(QStringLiteral("Selektionen prüfen"), QStringLiteral("selektion_1907")), [this] { CheckSelectionsCommand(); });
    add(PopupMenu1, QStringLiteral("SQLuebernehmen1"),
        TextById(QStringLiteral("SQL übernehmen"), QStringLiteral("selektion_2480")), [this] { TakeSqlCommand(); });
    for (QMenu* menu : {PopupMenu1}) {
        // Popup menus are windows of their own: the form's zoom does not reach them.
        menu->setFont(ZoomedFont(ArialPixels(13)));
        UseZoomStyle(*menu);
    }
    sNavBar1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the navigator's own coordinates and has to be turned into screen
    // coordinates for the popup.
    connect(sNavBar1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(sNavBar1->mapToGlobal(at)); });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    add(PopupMenu2, QStringLiteral("UND1"), TextById(QStringLiteral("UND"), QStringLiteral("selektion_251")), [this] { RelinkClick(true); });
    add(PopupMenu2, QStringLiteral("ODER1"), TextById(QStringLiteral("ODER"), QStringLiteral("selektion_252")), [this] { RelinkClick(false); });
    add(PopupMenu2, QStringLiteral("Aendern1"), QStringLiteral("Ändern"), [this] { ChangeNodeClick(); });
    add(PopupMenu2, QStringLiteral("Nicht1"),
        TextById(QStringLiteral("Bedingung umkehren (NICHT)"), QStringLiteral("selektion_2624")),
        [this] { NegateNodeClick(); });
    add(PopupMenu2, QStringLiteral("Loeschen1"), QStringLiteral("Löschen"), [this] { SB_DeleteClick(); });
    PopupMenu2->setFont(ZoomedFont(ArialPixels(13)));
    UseZoomStyle(*PopupMenu2);
    connect(GR_1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                // A scroll area reports this position relative to its viewport, which is what
                // indexAt expects and why the popup is mapped through the viewport. A click below
                // the last row gives an invalid index and no menu. PopupAllowedAt wants a shown
                // row, so the index is turned into its node and then into that node's row.
                const QModelIndex index = GR_1->indexAt(at);
                if (index.isValid() && PopupAllowedAt(model_->NodeTable().Tree().ShownRowOf(GR_1->NodeAt(index)))) 
                    PopupMenu2->popup(GR_1->viewport()->mapToGlobal(at));
            });
}

// ------------------------------------------------------------------ showing

void TForm1::showEvent(QShowEvent* event)
{
    TsForm::showEvent(event);
    if (shown_)
        return;
    // Set before any work, so hiding and showing the form again neither moves it nor opens the
    // database a second time.
    shown_ = true;
    // On a free area of 1920 by 1040 the centre is 959, 519; a form of 735 by 471 has its own at
    // 367, 235, so it moves to 592, 284.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // Without host parameters the form only appears; it neither connects nor loads a selection.
    if (HostParams().IsEmpty())
        return;
    RunUserCommand([this] { ShowDialog(); });
}

QString TForm1::Setting(const QString& name, const QString& fallback) const
{
    // The host's parameter wins over the value in BasisDefs, and the fallback comes last. A value
    // of blanks counts as empty at both stages.
    QString value = HostParams().Value(name).trimmed();
    if (value.isEmpty() && BasisDefs)
        value = BasisDefs->GetValue(name).trimmed();
    return value.isEmpty() ? fallback : value;
}

bool TForm1::ConnectDatabase()
{
    // The worker is built from FIB_Main, so the credentials and the timeout have to be set before
    // it is created.
    ApplyHostCredentials(*FIB_Main, HostParams());
    // A server that takes the connection and never answers would hold the host far
    // longer than the client's own default.
    const int timeout = TextToInt(Setting(QStringLiteral("VerbindungsZeit"), QStringLiteral("15")));
    // Zero or a negative setting is replaced by 15, so neither reaches the client as a timeout.
    FIB_Main->SetConnectTimeout(timeout > 0 ? timeout : 15);
    // The worker attaches in its thread while this one does: on a far line both
    // handshakes take the time of one.
    worker_ = std::make_unique<fb::Worker>(*FIB_Main);
    try {
        FIB_Main->Connect();
    } catch (const Exception&) {
        // The host learns of it by "False"; the server's text may name the user.
        worker_.reset();
        return false;
    }
    return FIB_Main->Connected();
}

void TForm1::ShowDialog()
{
    TSelectionModel& model = *model_;
    const QString bedName = HostParams().Value(u"BedName");
    if (!bedName.isEmpty()) {
        BasisDefs->SetValue(QStringLiteral("BED_PROG"), bedName);
        BasisDefs->SetValue(QStringLiteral("Bedname"), bedName);
    }
    // An empty parameter keeps the default file chosen in the constructor.
    const QString file = HostParams().Value(u"Selektion");
    if (!file.isEmpty())
        model.SelectionFile = file;
    if (!ConnectDatabase()) {
        // Closed once the modal loop runs; until then no button can give another result.
        connectionFailed_ = true;
        setEnabled(false);
        // The queued call runs when the event loop next turns. done then sees connectionFailed_
        // and returns "False", while the OK and cancel handlers ignore clicks in the meantime.
        QMetaObject::invokeMethod(this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
        return;
    }
    // The shared pointer is set only after a successful connection; the destructor takes it back.
    BasisDefs->CurrentDatabase = FIB_Main.get();
    // The style's fixed sizes (the tree's arrows, glyphs, scroll bars) and the tooltips
    // follow the zoom too, for as long as the dialog is open.
    UseZoomStyle(*this);
    // The font is remembered before it is replaced, because the destructor restores it from this
    // copy. The zoomed font is derived from the copy too.
    hostToolTipFont_ = QToolTip::font();
    QToolTip::setFont(ZoomedFont(*hostToolTipFont_));
    // Created only for a connected dialog, which is why the other methods test live_ before using
    // it.
    live_ = new TSelektionLive(*this);
    preview_->Start();
    ApplySkin(BasisDefs->GetValue(QStringLiteral("Design")));
    setWindowTitle(QStringLiteral("Selektion [") + model.SelectionFile + QLatin1Char(']'));
    model.NodeTable().Tree().SetDefaultExpanded(true);

    // These callbacks are in place before the file is opened, so whatever the model reports while
    // opening it reaches the form.
    model.OnFieldListChanged = [this] { RebuildFieldBox(); };
    model.OnStampChanged = [this](const QString& caption) { ShowStamp(caption); };
    model.OnSelectionDisplayed = [this](const QString& caption) {
        ShowStamp(caption);
        RefreshGrid();
        SelectionShown();
    };
    {
        // Changes that opening the file makes to the tree are not edits by the user; the flag
        // covers just this block.
        const FlagScope quiet(ignoreTreeEdits_);
        model.OpenSelectionFile();
    }
    RebuildFieldBox();
    // The list handlers stay detached while the file is read and are attached before First, so
    // they are ready when the list goes to its first selection.
    model.AttachListHandlers();
    model.SelectionList().First();
    FitValueColumn();
    RefreshGrid();
    UpdateTreeButtons();
}

// ------------------------------------------------------------------ closing

void TForm1::done(int result)
{
    // Background work stops before CloseQuery may ask a question or write the file.
    if (live_)
        live_->Stop();
    if (preview_)
        preview_->Stop();
    if (connectionFailed_)
        ReturnValue = QStringLiteral("False");
    // CloseQuery may show a message box, and a second call of done during it must not ask again.
    // The flag stays set after success.
    if (!closing_) {
        closing_ = true;
        // Only a failure keeps the dialog open; with any other outcome closing goes on.
        if (RunUserCommand([this] { CloseQuery(); }) == CommandOutcome::Failed) {
            // The changes stay on screen; the host gets nothing until the dialog ends.
            closing_ = false;
            // BT_OKClick has already stored its result by now, so it is replaced here. A later OK
            // or cancel sets the value anew.
            ReturnValue = QStringLiteral("False");
            return;
        }
    }
    TsForm::done(result);
}

void TForm1::CloseQuery()
{
    model_->NodeTable().Tree().CollapseAll();
    RefreshGrid();
    ds::MemTable& list = model_->SelectionList();
    // A changed field list waits for the next write too; closing must not drop it unasked.
    const bool selectionChanged = model_->CurrentSelectionChanged();
    // A changed selection, an unsaved field list or an earlier failed write each lead to the
    // question; with none of them the dialog closes silently.
    if (!selectionChanged && !FieldListUnsaved() && !model_->FileWriteFailed())
        return;
    // Only an explicit No discards the changes; every other answer goes on to the write below.
    if (MsgBox(QStringLiteral("?_JN"), QStringLiteral("Selektion"), QStringLiteral("Selektion speichern?"),
               QStringLiteral("selektion_268"))
        == mrNo) {
        // Cancel puts the old row back, so the handlers are detached and tree changes ignored
        // first; otherwise the restored values could be taken for new edits.
        const FlagScope quiet(ignoreTreeEdits_);
        model_->DetachListHandlers();
        list.Cancel();
        return;
    }
    const FlagScope quietly(model_->SavingQuietly);
    // When only the field list is unsaved or an earlier write failed, the list has no change to
    // post and the file alone is written.
    if (selectionChanged)
        list.Post();
    // An exception from here goes up to done, which keeps the dialog open with the changes.
    model_->WriteSelectionFile();
}

void TForm1::BT_OKClick()
{
    // done is already queued after a failed connection, and a click must not start a second way
    // out.
    if (connectionFailed_)
        return;
    RunUserCommand([this] {
        // A refused confirmation leaves the dialog open with ReturnValue untouched.
        if (live_ && !live_->ConfirmOk())
            return;
        // The result is stored before done is called, because done overwrites it with "False" if
        // saving fails.
        ReturnValue = model_->ConfirmedResult();
        done(QDialog::Accepted);
    });
}

void TForm1::CheckSelectionsCommand()
{
    if (live_)
        live_->CheckStoredSelections();
}

void TForm1::BT_CancelClick()
{
    if (connectionFailed_)
        return;
    // This text differs from the plain "False" of a failed connection or save, so the host can
    // tell them apart. Cancelling still goes through done and its question about unsaved changes.
    ReturnValue = QStringLiteral("ModalResult=False");
    done(QDialog::Rejected);
}

// Escape presses the cancel button, unless the focused control takes the key itself
// or a check of the stored selections runs.
void TForm1::keyPressEvent(QKeyEvent* event)
{
    // Escape with Shift or another modifier goes to the base class. The plain key is handled here
    // because QDialog would reject directly, without BT_CancelClick setting ReturnValue.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (live_ && live_->CheckingSelections())
            live_->StopSelectionCheck(); // a running check stops first; the dialog stays
        else
            BT_Cancel->click();
        return;
    }
    TsForm::keyPressEvent(event);
}
