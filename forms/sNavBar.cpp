// TsNavBar: construction, loading, the pictures and the building of the buttons.
// The commands, enabled states and the automatic opening are in sNavBarCommands.cpp.

#include "forms/sNavBar.h"

#include "basis/BasisDefs.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"
#include "basis/CallbackGuard.h"
#include "forms/sPictures.h"
#include "platform/stream/ClassRegistry.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>

#include <array>

namespace {

// Pixel sizes at zoom 100. Loaded() scales the button and image sizes and NewCaptionedButton
// scales the glyph, while the divider and captioned widths stay the same at every zoom.
constexpr int kStandardButtonSize = 28;
constexpr int kImageSize = 18;
constexpr int kDividerWidth = 8;
constexpr int kCaptionedButtonWidth = 90;
constexpr int kGlyphSize = 16;

// The pictures in image-list order; each yields a picture and its greyed twin,
// except S_PIN and S_EXIT, which stand alone.
constexpr std::array<const char*, 16> ImageResources = {
    "S_FIRST", "S_PRIOR", "S_NEXT", "S_LAST", "S_DELETE", "S_INSERT", "S_COPY", "S_REFRESH",
    "S_SAVE", "S_CANCEL", "S_GRID", "S_PRINTER", "S_FILTER", "S_PIN", "S_EXIT", "S_DIALOG",
};

// One row of ButtonTable. The image member is an index into images_, not a position in
// ImageResources, because most names there fill two slots.
struct ButtonInfo {
    const char* code;
    const char* hint;
    const char* id;
    int image;
};

// The image numbers follow from the order of ImageResources and from SingleImage, so a change to
// either means renumbering here. The 13 names before S_PIN take two slots each, which puts PIN at
// 26. PIN and EXIT take one slot each, so EXIT is 27 and DIALOG 28, with its greyed twin at 29.
const std::array<ButtonInfo, 16> ButtonTable = {{
    {"FIRST", "Erster Satz", "sNavBar_722", 0},
    {"PRIOR", "Vorhergehender Satz", "sNavBar_721", 2},
    {"NEXT", "Nächster Satz", "sNavBar_720", 4},
    {"LAST", "Letzter Satz", "sNavBar_719", 6},
    {"DELETE", "Löschen Satz", "sNavBar_789", 8},
    {"INSERT", "Einfügen", "sNavBar_689", 10},
    {"COPY", "Kopieren", "sNavBar_793", 12},
    {"REFRESH", "Refresh", "sNavBar_715", 14},
    {"SAVE", "Speichern", "sNavBar_727", 16},
    {"CANCEL", "Abbruch", "sNavBar_783", 18},
    {"GRID", "Tabelle", "sNavBar_779", 20},
    {"PRINTER", "Drucken", "sNavBar_746", 22},
    {"FILTER", "Filter", "sNavBar_765", 24},
    {"PIN", "Pin", "sNavBar_775", 26},
    {"EXIT", "Ende", "sNavBar_705", 27},
    {"DIALOG", "DIALOG", "sNavBar_711", 28},
}};

// The comparison is exact and case-sensitive, and an unknown code gives nullptr. NewButton reads
// the result without testing it, so every code passed there needs a row in ButtonTable.
const ButtonInfo* FindButtonInfo(const QString& code)
{
    for (const ButtonInfo& info : ButtonTable)
        if (code == QLatin1String(info.code))
            return &info;
    return nullptr;
}

// One row of CaptionTable: the captions of the simple modes, kept apart from ButtonTable because
// these buttons show text and take no picture from images_.
struct CaptionInfo {
    const char* code;
    const char* caption;
    const char* id;
};

const std::array<CaptionInfo, 5> CaptionTable = {{
    {"DDELETE", "Löschen", "sNavBar_687"},
    {"DUPDATE", "Ändern", "sNavBar_688"},
    {"DINSERT", "Einfügen", "sNavBar_689"},
    {"DRUCKER", "&Drucker", "sNavBar_703"},
    {"BILDSCHIRM", "&Bildschirm", "sNavBar_704"},
}};

// A code without a row is returned unchanged and so becomes its own caption. An ampersand in a
// caption marks the letter that Qt uses as the Alt shortcut.
QString CaptionOf(const QString& code)
{
    for (const CaptionInfo& info : CaptionTable)
        if (code == QLatin1String(info.code))
            return TextById(QString::fromUtf8(info.caption), QString::fromLatin1(info.id));
    return code;
}

// Names that fill one slot of images_ instead of two. LoadImages asks this while filling the list,
// and the numbers in ButtonTable rely on the same answer.
bool SingleImage(const char* name)
{
    return qstrcmp(name, "S_PIN") == 0 || qstrcmp(name, "S_EXIT") == 0;
}

// Captioned buttons fetch their picture by name, for example S_DRUCKER for DRUCKER, and do not go
// through images_ or its numbering.
QPixmap GlyphOf(const QString& code, int size)
{
    return LibraryPicture(QStringLiteral("S_") + code, QSize(size, size));
}

} // namespace

// --- TsDataLink ---------------------------------------------------------------------

void TsDataLink::EditingChanged()
{
    // Calling an empty std::function throws, so the slot is tested first. It is empty on a link
    // nobody has wired up, and again once ~TsNavBar has cleared it.
    if (OnEditingChanged)
        OnEditingChanged();
}

void TsDataLink::DataSetChanged()
{
    if (OnDataSetChanged)
        OnDataSetChanged();
}

void TsDataLink::ActiveChanged()
{
    if (OnActiveChanged)
        OnActiveChanged();
}

// --- TsToolButton -------------------------------------------------------------------

TsToolButton::TsToolButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    // Without a focus policy a click leaves the keyboard focus in the field being edited. The
    // fixed size policy below makes the layout take sizeHint() exactly.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TsToolButton::SetImageIndex(int index)
{
    // Only the number is stored. The icon itself is set by NewButton, which has access to the
    // bar's picture list.
    imageIndex_ = index;
}

void TsToolButton::SetStyle(TToolButtonStyle style)
{
    style_ = style;
    // MenuButtonPopup splits the button: the arrow part opens the menu, while the main part still
    // emits clicked.
    setPopupMode(style == tbsDropDown ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
    // Dividers and separators only take room; they never react to the mouse.
    if (style == tbsDivider || style == tbsSeparator)
        setEnabled(false);
    // sizeHint() depends on the style, so the layout has to ask for it again.
    updateGeometry();
}

void TsToolButton::SetButtonSize(QSize size)
{
    buttonSize_ = size;
    updateGeometry();
}

// With a button size of 28 x 28, a divider or separator asks for 8 x 28, and a drop-down button
// for 28 plus the style's arrow width, so that the arrow does not eat into the picture.
QSize TsToolButton::sizeHint() const
{
    if (style_ == tbsDivider || style_ == tbsSeparator)
        return {kDividerWidth, buttonSize_.height()};
    if (style_ == tbsDropDown) {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const int arrow = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
        return {buttonSize_.width() + arrow, buttonSize_.height()};
    }
    return buttonSize_;
}

void TsToolButton::mousePressEvent(QMouseEvent* event)
{
    QToolButton::mousePressEvent(event);
    emit mouseDown(this, event->button());
}

void TsToolButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class emits clicked from its release handler, so mouseUp has to be sent first. That
    // way ButtonMouseUp has run before ButtonClick starts the command.
    emit mouseUp(this, event->button());
    QToolButton::mouseReleaseEvent(event);
}

void TsToolButton::paintEvent(QPaintEvent* event)
{
    // Ordinary buttons are left to Qt. A separator paints nothing and stays an empty gap.
    if (style_ != tbsDivider && style_ != tbsSeparator) {
        QToolButton::paintEvent(event);
        return;
    }
    if (style_ == tbsSeparator)
        return;
    // A divider is an etched line down the middle.
    QPainter painter(this);
    // At a width of 8 the dark line is at x = 3 and the light one at x = 4. At a height of 28 both
    // run from y = 2 to y = 25, two pixels short of each edge.
    const int x = width() / 2 - 1;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(x, 2, x, height() - 3);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(x + 1, 2, x + 1, height() - 3);
}

// --- TsNavBar: construction and loading -----------------------------------------------

TsNavBar::TsNavBar(QWidget* parent)
    : QFrame(parent),
      dialog_(new TsDialogDef(this)),
      toolBar_(new TsNavToolBar(this)),
      exitBar_(new TsNavToolBar(this)),
      layout_(new QHBoxLayout(this)),
      repeatTimer_(new QTimer(this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    dialog_->Locate = true;

    toolBar_->setObjectName(QStringLiteral("TOOLBAR"));
    exitBar_->setObjectName(QStringLiteral("EXITBAR"));
    // The constructor makes these parts itself for every bar, so they are marked transient for the
    // component stream.
    for (QObject* part : {static_cast<QObject*>(toolBar_), static_cast<QObject*>(exitBar_),
                          static_cast<QObject*>(repeatTimer_)})
        stream::SetTransient(part);
    layout_->setContentsMargins(1, 1, 1, 1);
    layout_->setSpacing(0);
    layout_->addWidget(toolBar_);
    // The stretch pushes the exit bar to the right edge. It starts at layout index 1, where
    // BuildCaptioned later inserts its buttons, so those end up between the tool bar and the
    // stretch.
    layout_->addStretch(1);
    layout_->addWidget(exitBar_);
    resize(width(), toolBar_->ButtonHeight + 5);

    // The interval is in milliseconds. The timer is only prepared here, not started.
    repeatTimer_->setInterval(400);
    connect(repeatTimer_, &QTimer::timeout, this, [this] { RunUserCommand([this] { RepeatTick(); }); });

    // The bar's own data set drives the defaults of new records and the enabled states, whereas
    // each of the three master notifications leads to the one handler MasterChanged. The slots are
    // filled before SetDataSource can attach a source, so no notification meets an empty slot.
    link_.OnEditingChanged = [this] { FillNewRecordDefaults(); };
    link_.OnDataSetChanged = [this] { UpdateButtons(); };
    link_.OnActiveChanged = [this] { UpdateButtons(); };
    masterLink_.OnEditingChanged = [this] { MasterChanged(); };
    masterLink_.OnDataSetChanged = [this] { MasterChanged(); };
    masterLink_.OnActiveChanged = [this] { MasterChanged(); };

    if (!stream::FindClass(u"TsToolButton"))
        stream::RegisterClass<TsToolButton>();
}

TsNavBar::~TsNavBar()
{
    // The slots are emptied before the links are detached, so a notification sent during the
    // detaching cannot call into a bar that is being destroyed.
    link_.OnEditingChanged = link_.OnDataSetChanged = link_.OnActiveChanged = nullptr;
    masterLink_.OnEditingChanged = masterLink_.OnDataSetChanged = masterLink_.OnActiveChanged = nullptr;
    link_.SetDataSource(nullptr);
    masterLink_.SetDataSource(nullptr);
    repeatTimer_->stop();
    // Done here while the tool bars, menus and captioned_ still exist. Child widgets left to the
    // QWidget destructor would go only after the members of this class.
    RemoveButtons();
}

void TsNavBar::Loaded()
{
    // From here on the property setters rebuild or update at once. The order below matters:
    // NewButton reads the button sizes, imageHeight_ and images_, so sizes come first, then
    // pictures, then buttons.
    loaded_ = true;
    int buttonSize = kStandardButtonSize;
    imageHeight_ = kImageSize;
    // A zoom of 0 would scale everything to nothing, so it is replaced by 100 in the setting
    // itself, which NewCaptionedButton reads as well.
    if (BasisDefs->GetInt(QStringLiteral("Zoom")) == 0)
        BasisDefs->SetInt(QStringLiteral("Zoom"), 100);
    if (CanScale) {
        const int zoom = BasisDefs->GetInt(QStringLiteral("Zoom"));
        // Integer arithmetic rounds down: at zoom 125 a button gets 28 * 125 / 100 = 35 pixels and
        // a picture 18 * 125 / 100 = 22.
        buttonSize = buttonSize * zoom / 100;
        imageHeight_ = imageHeight_ * zoom / 100;
    }
    for (TsNavToolBar* bar : {toolBar_, exitBar_}) {
        bar->ButtonWidth = buttonSize;
        bar->ButtonHeight = buttonSize;
    }
    LoadImages();
    BuildButtons(true);
}

void TsNavBar::LoadImages()
{
    // Emptied first, because the indexes in ButtonTable count from the start of the list and a
    // second load would otherwise append behind the old pictures.
    images_.clear();
    // The pictures grow with the zoom in both directions, drawn afresh at each size.
    const int size = std::max(1, imageHeight_);
    for (const char* name : ImageResources) {
        const QString picture = QLatin1String(name);
        images_.push_back(LibraryPicture(picture, QSize(size, size)));
        // The greyed twin directly follows its picture, so it has the index of the picture plus
        // one.
        if (!SingleImage(name))
            images_.push_back(LibraryPicture(picture, QSize(size, size), true));
    }
}

QSize TsNavBar::sizeHint() const
{
    // The 5 extra pixels match the resize in the constructor: buttons of 28 give a bar of 33. The
    // vertical policy is Fixed, so this is the height a layout gives the bar.
    return {QFrame::sizeHint().width(), toolBar_->ButtonHeight + 5};
}

// --- properties that rebuild ---------------------------------------------------------------

void TsNavBar::SetPrintermenu(const QString& entries)
{
    // Before Loaded() the text is only stored, and the first build then uses it. Building earlier
    // would find neither pictures nor scaled sizes.
    printermenu_ = entries;
    if (loaded_)
        BuildButtons(false);
}

void TsNavBar::SetFiltermenu(const QString& entries)
{
    filtermenu_ = entries;
    if (loaded_)
        BuildButtons(false);
}

void TsNavBar::SetUserdef(const QString& text)
{
    userdef_ = text;
    if (loaded_)
        BuildButtons(false);
}

void TsNavBar::SetOptions(TsNavBarOptions options)
{
    // Setting the same options again skips the rebuild, which would delete and recreate every
    // button. The comparison is with the stored set, which BuildButtons may have reduced.
    if (options == options_)
        return;
    options_ = options;
    if (loaded_)
        BuildButtons(false);
}

void TsNavBar::SetEnableInsert(bool enable)
{
    // This affects only enabled states, so the existing buttons are kept and no rebuild is needed.
    enableInsert_ = enable;
    if (loaded_)
        UpdateButtons();
}

void TsNavBar::SetEnableDelete(bool enable)
{
    enableDelete_ = enable;
    if (loaded_)
        UpdateButtons();
}

void TsNavBar::SetDataSource(ds::DataSource* source)
{
    link_.SetDataSource(source);
    if (loaded_)
        UpdateButtons();
}

void TsNavBar::SetMasterSource(ds::DataSource* source)
{
    masterLink_.SetDataSource(source);
}

// --- building the buttons -------------------------------------------------------------------

void TsNavBar::BuildButtons(bool withMenus)
{
    // The modes are tested in a fixed order and the first match wins. The simple modes also
    // overwrite options_, so nbInsertUpdateDelete together with nbFile leaves only
    // nbInsertUpdateDelete, and Options() returns that from then on.
    RemoveButtons();
    if (options_.testFlag(nbInsertUpdateDelete)) {
        toolBar_->hide();
        options_ = nbInsertUpdateDelete;
        BuildCaptioned({QStringLiteral("DDELETE"), QStringLiteral("DUPDATE"), QStringLiteral("DINSERT")}, false);
    } else if (options_.testFlag(nbInsertDelete)) {
        toolBar_->hide();
        options_ = nbInsertDelete;
        BuildCaptioned({QStringLiteral("DDELETE"), QStringLiteral("DINSERT")}, false);
    } else if (options_.testFlag(nbUpdateDelete)) {
        toolBar_->hide();
        options_ = nbUpdateDelete;
        // The true makes DUPDATE read "Bearbeiten" in this mode instead of the "Ändern" from
        // CaptionTable.
        BuildCaptioned({QStringLiteral("DDELETE"), QStringLiteral("DUPDATE")}, true);
    } else if (options_.testFlag(nbDruck)) {
        toolBar_->hide();
        // This mode always has an EXIT button, so nbExit is set whether or not the caller asked
        // for it.
        options_ = TsNavBarOptions(nbExit) | nbDruck;
        BuildCaptioned({QStringLiteral("DRUCKER"), QStringLiteral("BILDSCHIRM")}, false);
        exitBar_->InsertInFront(NewButton(QStringLiteral("EXIT")));
    } else if (options_.testFlag(nbGridButton)) {
        exitBar_->show();
        BuildGridButtonMode();
    } else {
        toolBar_->show();
        if (options_.testFlag(nbExit))
            exitBar_->InsertInFront(NewButton(QStringLiteral("EXIT")));
        BuildToolBarGroups(withMenus);
    }
    toolBar_->updateGeometry();
    exitBar_->updateGeometry();
    updateGeometry();
    // Runs after the building because the new buttons start out with Qt's default enabled state
    // and know nothing of the data set yet.
    UpdateButtons();
    update();
}

void TsNavBar::BuildGridButtonMode()
{
    // Left to right: DIALOG G5, REFRESH G2, FIRST to LAST G1; each group goes in
    // front of what is built, so the rightmost group comes first.
    if (options_.testFlag(nbFile))
        AddGroup(toolBar_, {QStringLiteral("FIRST"), QStringLiteral("PRIOR"), QStringLiteral("NEXT"), QStringLiteral("LAST")},
                 QStringLiteral("G1"));
    if (options_.testFlag(nbRefresh))
        AddGroup(toolBar_, {QStringLiteral("REFRESH")}, QStringLiteral("G2"));
    if (options_.testFlag(nbDialog)) {
        toolBar_->show();
        AddGroup(toolBar_, {QStringLiteral("DIALOG")}, QStringLiteral("G5"));
    }
    // The exit bar shows G10 CANCEL G11 SAVE; the bar lies along the top here.
    exitBar_->InsertInFront(NewButton(QStringLiteral("SAVE")));
    // SAVE and CANCEL belong to this mode itself and are built without asking nbSave.
    exitBar_->InsertInFront(NewDivider(QStringLiteral("G11")));
    exitBar_->InsertInFront(NewButton(QStringLiteral("CANCEL")));
    exitBar_->InsertInFront(NewDivider(QStringLiteral("G10")));
}

// With every option set and withMenus true, the result from left to right is DIALOG, FIRST to
// LAST, REFRESH, COPY, DELETE and INSERT, SAVE and CANCEL, GRID, PIN, FILTER, PRINTER, each group
// followed by its divider. A new group's place in the bar is the reverse of its place in this
// method.
void TsNavBar::BuildToolBarGroups(bool withMenus)
{
    // Built from the right end to the left, since each group goes in front.
    if (options_.testFlag(nbPrinter) && withMenus)
        AddMenuGroup(QStringLiteral("PRINTER"), QStringLiteral("G9"), printermenu_, printerMenu_);
    if (options_.testFlag(nbFilter) && withMenus)
        AddMenuGroup(QStringLiteral("FILTER"), QStringLiteral("G8"), filtermenu_, filterMenu_);
    if (options_.testFlag(nbPin)) {
        toolBar_->InsertInFront(NewDivider(QStringLiteral("G7")));
        TsToolButton* pin = NewButton(QStringLiteral("PIN"));
        // The style adds the arrow and its width; no menu is attached here.
        pin->SetStyle(TsToolButton::tbsDropDown);
        toolBar_->InsertInFront(pin);
    }
    if (options_.testFlag(nbSearch))
        AddGroup(toolBar_, {QStringLiteral("GRID")}, QStringLiteral("G0"));
    if (options_.testFlag(nbSave))
        AddGroup(toolBar_, {QStringLiteral("SAVE"), QStringLiteral("CANCEL")}, QStringLiteral("G5"));
    if (options_.testFlag(nbInsert))
        AddGroup(toolBar_, {QStringLiteral("DELETE"), QStringLiteral("INSERT")}, QStringLiteral("G4"));
    if (options_.testFlag(nbCopy))
        AddGroup(toolBar_, {QStringLiteral("COPY")}, QStringLiteral("G3"));
    if (options_.testFlag(nbRefresh))
        AddGroup(toolBar_, {QStringLiteral("REFRESH")}, QStringLiteral("G2"));
    if (options_.testFlag(nbFile))
        AddGroup(toolBar_, {QStringLiteral("FIRST"), QStringLiteral("PRIOR"), QStringLiteral("NEXT"), QStringLiteral("LAST")},
                 QStringLiteral("G1"));
    if (options_.testFlag(nbDialog))
        AddGroup(toolBar_, {QStringLiteral("DIALOG")}, QStringLiteral("G12"));
}

// The divider goes in first and the codes follow in reverse, each in front of the last. SAVE,
// CANCEL with G5 is therefore inserted as G5, CANCEL, SAVE and reads SAVE CANCEL G5 on the bar.
void TsNavBar::AddGroup(TsNavToolBar* bar, const QStringList& codes, const QString& divider)
{
    bar->InsertInFront(NewDivider(divider));
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        bar->InsertInFront(NewButton(*it));
}

// Builds a button with an optional menu from entries separated by semicolons. The menu parameter
// is the bar's own member, which keeps ownership and lets RemoveButtons free the menu.
void TsNavBar::AddMenuGroup(const QString& code, const QString& divider, const QString& entries,
                            std::unique_ptr<QMenu>& menu)
{
    toolBar_->InsertInFront(NewDivider(divider));
    TsToolButton* button = NewButton(code);
    QStringList items;
    SplitQuoted(entries, QLatin1Char(';'), items, false);
    // A single empty entry counts as no entries. The button then stays a plain one, without menu
    // or arrow.
    if (items.size() == 1 && items.first().isEmpty())
        items.clear();
    if (!items.isEmpty()) {
        menu = std::make_unique<QMenu>();
        menu->setObjectName(code + QStringLiteral("MENU"));
        for (int tag = 0; tag < items.size(); ++tag) {
            QAction* item = menu->addAction(items.at(tag));
            // The entry's position identifies it for OnReportClick: "A;B;C" gives A 0, B 1 and C
            // 2. It is stored both as the action's data and as a property, so a handler can read
            // either.
            item->setData(tag);
            item->setProperty("Tag", tag);
            connect(item, &QAction::triggered, this, [this, item] { ReportClicked(item); });
        }
        // QToolButton does not take ownership of its menu, so the QMenu has to outlive its use by
        // the button.
        button->setMenu(menu.get());
        button->SetStyle(TsToolButton::tbsDropDown);
    }
    toolBar_->InsertInFront(button);
}

void TsNavBar::BuildCaptioned(const QStringList& codes, bool updateDeleteCaption)
{
    // Each button is inserted at the same index, so the last code ends up leftmost: DDELETE,
    // DUPDATE, DINSERT appear as DINSERT, DUPDATE, DDELETE.
    for (const QString& code : codes) {
        QString caption = CaptionOf(code);
        if (updateDeleteCaption && code == QLatin1String("DUPDATE"))
            caption = TextById(QStringLiteral("Bearbeiten"), QStringLiteral("sNavBar_699"));
        QToolButton* button = NewCaptionedButton(code, caption);
        // In front of the captioned buttons built before, right after the tool bar.
        layout_->insertWidget(1, button);
        // Held through a QPointer, which turns null if the button is deleted elsewhere, so
        // RemoveButtons and Button() can skip it.
        captioned_.emplace_back(button);
    }
}

TsToolButton* TsNavBar::NewButton(const QString& code)
{
    const ButtonInfo* info = FindButtonInfo(code);
    auto* button = new TsToolButton(this);
    // The object name carries the code, and Button() finds the button by it.
    button->setObjectName(code);
    stream::SetTransient(button);
    QString hint = QString::fromUtf8(info->hint);
    QString id = QString::fromLatin1(info->id);
    // In grid button mode CANCEL uses another text id, while the German text passed along with it
    // stays the same.
    if (code == QLatin1String("CANCEL") && GridButtonMode())
        id = QStringLiteral("sNavBar_724");
    button->setToolTip(TextById(hint, id));
    button->SetImageIndex(info->image);
    // The range test leaves the button without an icon when the picture list is shorter than the
    // index, for instance before LoadImages has run.
    if (info->image >= 0 && info->image < int(images_.size()))
        button->setIcon(QIcon(images_[size_t(info->image)]));
    button->setIconSize(QSize(imageHeight_, imageHeight_));
    button->SetButtonSize(QSize(toolBar_->ButtonWidth, toolBar_->ButtonHeight));
    // The bar is the context object, so the connection ends with the bar or the button, whichever
    // goes first, and the captured pointers are not used after that.
    connect(button, &QToolButton::clicked, this, [this, button] { RunUserCommand([this, button] { ButtonClick(button); }); });
    connect(button, &TsToolButton::mouseDown, this, &TsNavBar::ButtonMouseDown);
    connect(button, &TsToolButton::mouseUp, this, [this] { ButtonMouseUp(); });
    return button;
}

TsToolButton* TsNavBar::NewDivider(const QString& code)
{
    auto* divider = new TsToolButton(this);
    divider->setObjectName(code);
    stream::SetTransient(divider);
    // This style also disables the divider, and sizeHint() then uses only the height of the size
    // set below. No signals are connected, so a divider never reaches ButtonClick.
    divider->SetStyle(TsToolButton::tbsDivider);
    divider->SetButtonSize(QSize(toolBar_->ButtonWidth, toolBar_->ButtonHeight));
    return divider;
}

QToolButton* TsNavBar::NewCaptionedButton(const QString& code, const QString& caption)
{
    auto* button = new QToolButton(this);
    button->setObjectName(code);
    stream::SetTransient(button);
    button->setText(caption);
    // The zoom is read at each build, not taken from Loaded(): 16 * 150 / 100 gives a glyph of 24
    // pixels at zoom 150.
    const int glyph = CanScale ? kGlyphSize * std::max(1, BasisDefs->GetInt(QStringLiteral("Zoom"))) / 100 : kGlyphSize;
    button->setIcon(QIcon(GlyphOf(code, glyph)));
    button->setIconSize(QSize(glyph, glyph));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(kCaptionedButtonWidth);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Clicks take the same path as those of the tool buttons. Being a plain QToolButton, it has no
    // mouseDown signal and so takes no part in the repeat.
    connect(button, &QToolButton::clicked, this, [this, button] { RunUserCommand([this, button] { ButtonClick(button); }); });
    return button;
}

void TsNavBar::RemoveButtons()
{
    // A button that is still held down is released first, so the repeat does not carry on with a
    // button about to be removed.
    if (repeatButton_)
        ButtonMouseUp();
    toolBar_->RemoveAll();
    exitBar_->RemoveAll();
    // The menus go after the tool bars have been emptied, since the buttons there refer to them
    // without owning them.
    printerMenu_.reset();
    filterMenu_.reset();
    for (const QPointer<QToolButton>& button : captioned_) {
        if (button) {
            // Taken out of the layout and deleted at once, so that index 1 is free of old buttons
            // when BuildCaptioned inserts the new ones.
            layout_->removeWidget(button);
            delete button.data();
        }
    }
    captioned_.clear();
}

QWidget* TsNavBar::Button(const QString& code) const
{
    // The tool bar is searched first, then the exit bar, then the captioned buttons, and the first
    // match is returned.
    for (TsNavToolBar* bar : {toolBar_, exitBar_})
        for (QWidget* button : bar->Buttons())
            if (button->objectName() == code)
                return button;
    for (const QPointer<QToolButton>& button : captioned_)
        if (button && button->objectName() == code)
            return button;
    return nullptr;
}

void RegisterNavBarClasses()
{
    // Tested separately from TsNavBar, because the constructor of a bar built in code may already
    // have registered this class.
    if (!stream::FindClass(u"TsToolButton"))
        stream::RegisterClass<TsToolButton>();
    if (!stream::FindClass(u"TsNavBar"))
        stream::RegisterClass<TsNavBar>();
}
