/*
 * Turns model changes into a table of matching rows under the tree. A change notice starts a short
 * timer, the timer calls ShowIfChanged, and that builds a query from the model and either hands it
 * to rows_ or puts a note in the grid's place. requested_ holds the key of what was last asked
 * for, so an edit that leaves the statement as it was reads nothing. Start has to find a worker
 * before SetShown can open the preview, and notices are followed only while it is open.
 */
#include "editor/sSelektionPreview.h"

#include "editor/sDataGrid.h"
#include "editor/sSelektion.h"
#include "editor/sSelektionLive.h"
#include "selection/PreviewRows.h"

#include "forms/sNavBar.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/Worker.h"

#include "basis/BasisDefs.h"
#include "basis/CallbackGuard.h"
#include "basis/FlagScope.h"
#include "basis/TextIds.h"
#include "basis/Names.h"
#include "basis/TextHelpers.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A read starts this long after the model's first notice of a change: the notices of
// one edit (several posts, a cursor move) start one read, well within 300 ms.
constexpr int GatherNoticesMilliseconds = 20;
// The preview's height in design pixels when the registry holds none.
constexpr int DefaultHeight = 160;
const QString HeightSetting = QStringLiteral("VorschauHoehe");

QString text(const char16_t* defaultText, const char* id, const QStringList& args = {})
{
    return TextByIdArgs(QString::fromUtf16(defaultText), QString::fromLatin1(id), args);
}

} // namespace

TSelektionPreview::TSelektionPreview(TForm1& form) : QObject(&form), form_(form)
{
    SB_Vorschau = new QToolButton(form.sNavBar1);
    SB_Vorschau->setObjectName(QStringLiteral("SB_Vorschau"));
    SB_Vorschau->setText(text(u"&Vorschau", "selektion_2650"));
    SB_Vorschau->setToolTip(text(u"Vorschau der Zeilen (F9)", "selektion_2651"));
    SB_Vorschau->setCheckable(true);
    SB_Vorschau->setAutoRaise(true);
    SB_Vorschau->setFocusPolicy(Qt::NoFocus);
    // Stays disabled until Start has found a worker and the settings allow reads.
    SB_Vorschau->setEnabled(false);
    SB_Vorschau->setMinimumHeight(28);
    form.sNavBar1->ExitBar()->InsertInFront(SB_Vorschau);
    // The button's checked state drives the visibility: F9 toggles the button too, so both ways
    // end in SetShown.
    connect(SB_Vorschau, &QToolButton::toggled, this, [this](bool on) { RunUserCommand([this, on] { SetShown(on); }); });

    auto* f9 = new QAction(&form);
    f9->setObjectName(QStringLiteral("AC_Vorschau"));
    f9->setShortcut(QKeySequence(Qt::Key_F9));
    f9->setShortcutContext(Qt::WindowShortcut);
    form.addAction(f9);
    connect(f9, &QAction::triggered, this, [this] { RunUserCommand([this] { Toggle(); }); });

    // The tree and the preview share the tree panel, one above the other.
    spli_Vorschau = new QSplitter(Qt::Vertical, form.pan4);
    spli_Vorschau->setObjectName(QStringLiteral("spli_Vorschau"));
    spli_Vorschau->setChildrenCollapsible(false);
    // The splitter takes over GR_1's place in the layout before GR_1 moves into it. The other way
    // round GR_1 would already have left the layout, and replaceWidget would find nothing to
    // replace.
    form.pan4->layout()->replaceWidget(form.GR_1, spli_Vorschau);
    spli_Vorschau->addWidget(form.GR_1);

    pan_Vorschau = NewPanel(spli_Vorschau, QStringLiteral("pan_Vorschau"));
    auto* layout = new QVBoxLayout(pan_Vorschau);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QHBoxLayout;
    title->setContentsMargins(4, 2, 4, 2);
    LA_Vorschau = new QLabel(text(u"Vorschau", "selektion_2652"), pan_Vorschau);
    LA_Vorschau->setObjectName(QStringLiteral("LA_Vorschau"));
    LA_VorschauLaeuft = new QLabel(text(u"liest Zeilen …", "selektion_2653"), pan_Vorschau);
    LA_VorschauLaeuft->setObjectName(QStringLiteral("LA_VorschauLaeuft"));
    LA_VorschauLaeuft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Keeps its room while hidden, so the title row does not jump.
    QSizePolicy keepRoom = LA_VorschauLaeuft->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    LA_VorschauLaeuft->setSizePolicy(keepRoom);
    LA_VorschauLaeuft->hide();
    title->addWidget(LA_Vorschau);
    title->addStretch(1);
    title->addWidget(LA_VorschauLaeuft);
    layout->addLayout(title);

    PG_Vorschau = new QStackedWidget(pan_Vorschau);
    PG_Vorschau->setObjectName(QStringLiteral("PG_Vorschau"));
    GR_Vorschau = new QTableView(PG_Vorschau);
    GR_Vorschau->setObjectName(QStringLiteral("GR_Vorschau"));
    GR_Vorschau->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GR_Vorschau->setSelectionBehavior(QAbstractItemView::SelectRows);
    GR_Vorschau->setSelectionMode(QAbstractItemView::SingleSelection);
    GR_Vorschau->setTabKeyNavigation(false); // Tab leaves the grid, as in the rest of the dialog
    GR_Vorschau->setWordWrap(false);
    GR_Vorschau->verticalHeader()->hide();
    GR_Vorschau->horizontalHeader()->setHighlightSections(false);
    LA_VorschauHinweis = new QLabel(PG_Vorschau);
    LA_VorschauHinweis->setObjectName(QStringLiteral("LA_VorschauHinweis"));
    LA_VorschauHinweis->setWordWrap(true);
    LA_VorschauHinweis->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LA_VorschauHinweis->setMargin(6);
    LA_VorschauHinweis->setTextInteractionFlags(Qt::TextSelectableByMouse);
    PG_Vorschau->addWidget(GR_Vorschau);
    PG_Vorschau->addWidget(LA_VorschauHinweis);
    layout->addWidget(PG_Vorschau, 1);
    // Only the tree gets a stretch factor, so extra height of the dialog goes to the tree and the
    // preview keeps its own.
    spli_Vorschau->setStretchFactor(0, 1);
    pan_Vorschau->hide();
    // The signal comes from dragging the handle, not from setSizes, so RestoreHeight does not
    // write its own clipped value back to the registry.
    connect(spli_Vorschau, &QSplitter::splitterMoved, this, [this] { KeepHeight(); });

    changed_ = new QTimer(this);
    changed_->setSingleShot(true);
    changed_->setInterval(GatherNoticesMilliseconds);
    connect(changed_, &QTimer::timeout, this, [this] { RunUserCommand([this] { ShowIfChanged(); }); });
}

// The model's handler captures this and has to be gone before the object is. After Stop there is
// no handler left, and the model is not touched here.
TSelektionPreview::~TSelektionPreview() { Unwatch(); }

void TSelektionPreview::Watch()
{
    // A noticeId_ of 0 means not connected; calling Watch again while connected adds no second
    // handler.
    if (!noticeId_)
        noticeId_ = form_.Model().Changed.connect([this] { Noticed(); });
}

void TSelektionPreview::Unwatch()
{
    // The timer stops first, so a change noticed just before hiding starts no read afterwards.
    changed_->stop();
    if (noticeId_) {
        form_.Model().Changed.disconnect(noticeId_);
        noticeId_ = 0;
    }
}

void TSelektionPreview::Noticed()
{
    // The model's own notices while the statement is read from it are no changes.
    if (!readingModel_ && !changed_->isActive())
        changed_->start();
}

QString TSelektionPreview::Setting(const QString& name, const QString& fallback) const
{
    // Before the live counts exist there is nowhere to look the setting up, and the fallback
    // holds.
    return form_.Live() ? form_.Live()->Setting(name, fallback) : fallback;
}

void TSelektionPreview::Start()
{
    // Without a worker started_ stays false, so a later call can still succeed; after a success
    // further calls do nothing until Stop.
    if (started_ || !form_.Worker())
        return;
    started_ = true;
    // The same switch as the live counts: a host that wants no reads while editing.
    enabled_ = !SameName(Setting(QStringLiteral("Trefferzahl"), QString()), QLatin1String("NEIN"));
    const int limit = TextToInt(Setting(QStringLiteral("VorschauZeilen"), QStringLiteral("100")));
    // A limit of 0 or below, such as -5, becomes 100.
    limit_ = limit > 0 ? limit : 100;
    SB_Vorschau->setEnabled(enabled_);
    if (!enabled_)
        SB_Vorschau->setToolTip(text(u"Die Vorschau ist mit Trefferzahl=NEIN abgeschaltet", "selektion_2654"));
}

void TSelektionPreview::Stop()
{
    started_ = false;
    // With enabled_ off, SetShown can no longer open the preview and create rows_ again after the
    // reset below.
    enabled_ = false;
    Unwatch();
    rows_.reset();
}

void TSelektionPreview::Toggle()
{
    // QToolButton::toggle works on a disabled button as well, so F9 needs this check.
    if (SB_Vorschau->isEnabled())
        SB_Vorschau->toggle();
}

bool TSelektionPreview::Shown() const
{
    // Asks relative to the form, so the answer is right even while the form itself is not on
    // screen.
    return pan_Vorschau->isVisibleTo(&form_);
}

bool TSelektionPreview::Busy() const
{
    return rows_ && rows_->Busy();
}

QString TSelektionPreview::NoteText() const
{
    // The label keeps its old text when the grid comes back to the front, so the current page
    // decides, not the text.
    return PG_Vorschau->currentWidget() == LA_VorschauHinweis ? LA_VorschauHinweis->text() : QString();
}

void TSelektionPreview::SetShown(bool shown)
{
    if (!enabled_ || !form_.Worker())
        shown = false;
    pan_Vorschau->setVisible(shown);
    if (!shown) {
        Unwatch();
        if (rows_)
            rows_->Clear();
        // The rows are gone, so the key must go too: otherwise showing the same selection again
        // would stop at the comparison in ShowIfChanged and leave the grid empty.
        requested_.clear();
        ShowBusy(false);
        return;
    }
    // Made on the first showing and kept while hidden, so the signals are connected once. The
    // check above guarantees the worker.
    if (!rows_) {
        rows_ = std::make_unique<TPreviewRows>(*form_.Worker());
        GR_Vorschau->setModel(rows_.get());
        connect(rows_.get(), &TPreviewRows::busyChanged, this, [this](bool busy) { ShowBusy(busy); });
        connect(rows_.get(), &TPreviewRows::delivered, this, [this] { GR_Vorschau->resizeColumnsToContents(); });
        connect(rows_.get(), &TPreviewRows::failed, this, [this](const QString& message, bool refused) {
            // A lost connection is no verdict on the selection; the next change reads again.
            ShowNote(refused ? text(u"Der Datenbankserver lehnt die Selektion ab:\n%1", "selektion_2655", {message})
                             : message);
            // After a refusal the key stays, and the same statement is not sent again until an
            // edit changes it.
            if (!refused)
                requested_.clear();
        });
    }
    // Rows as high as the zoomed font needs, like the tree's.
    GR_Vorschau->verticalHeader()->setDefaultSectionSize(GR_Vorschau->fontMetrics().height() + form_.ZoomedPixels(6));
    RestoreHeight();
    Watch();
    // Changes made while the preview was hidden raised no notice here, so the statement is
    // compared once directly.
    ShowIfChanged();
}

void TSelektionPreview::ShowIfChanged()
{
    if (!rows_ || !Shown())
        return;
    PreviewQuery query;
    {
        // Covers only the building of the query; notices that come later count as changes again.
        const FlagScope reading(readingModel_);
        query = BuildPreviewQuery(form_.Model(), limit_, form_.Database().SqlDialect());
    }
    QString note;
    switch (query.kind) {
    case PreviewQuery::Kind::Rows: break;
    case PreviewQuery::Kind::SeveralTables:
        note = text(u"Die Feldliste nennt mehrere Tabellen: Die Vorschau zeigt nur Zeilen einer Tabelle.", "selektion_2656");
        break;
    case PreviewQuery::Kind::NoTable:
        note = text(u"Die Feldliste nennt keine Tabelle mit Feldern, die die Vorschau zeigen kann.", "selektion_2657");
        break;
    case PreviewQuery::Kind::Invalid: note = query.message; break;
    }
    // The line break in front keeps the key of a note apart from that of a statement, since both
    // share requested_.
    const QString key = note.isEmpty() ? query.sql.str() : QStringLiteral("\n") + note;
    if (key == requested_)
        return;
    // Set before the read starts, so that a failure reported from within Show can still clear it.
    requested_ = key;
    if (!note.isEmpty()) {
        rows_->Clear();
        ShowNote(note);
        return;
    }
    // An earlier note or refusal may have left the hint label in front.
    PG_Vorschau->setCurrentWidget(GR_Vorschau);
    rows_->Show(query, limit_);
}

void TSelektionPreview::ShowNote(const QString& note)
{
    LA_VorschauHinweis->setText(note);
    PG_Vorschau->setCurrentWidget(LA_VorschauHinweis);
}

void TSelektionPreview::ShowBusy(bool busy)
{
    LA_VorschauLaeuft->setVisible(busy);
    GR_Vorschau->setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor);
}

// The height is kept in design pixels, so that it fits every zoom.
void TSelektionPreview::KeepHeight()
{
    const QList<int> sizes = spli_Vorschau->sizes();
    if (sizes.size() < 2 || sizes[1] <= 0 || !BasisDefs)
        return;
    // ZoomedPixels(1000) gives the zoom in thousandths. If it returns 1500, a dragged height of
    // 240 is stored as 240 * 1000 / 1500 = 160. The lower bound of 1 prevents a division by zero.
    const int design = int(std::lround(sizes[1] * 1000.0 / std::max(1, form_.ZoomedPixels(1000))));
    BasisDefs->SetValue(HeightSetting, QString::number(design));
}

void TSelektionPreview::RestoreHeight()
{
    int design = BasisDefs ? TextToInt(BasisDefs->GetValue(HeightSetting)) : 0;
    if (design <= 0)
        design = DefaultHeight;
    const int total = spli_Vorschau->height();
    // Leaves the tree at least 60 design pixels. Unzoomed, with 200 pixels in all and 160 wanted,
    // the preview gets min(160, 140) = 140 and the tree 60. With 50 in all the result is 0, and
    // the splitter keeps the sizes it has.
    const int preview = std::min(form_.ZoomedPixels(design), std::max(0, total - form_.ZoomedPixels(60)));
    if (preview > 0)
        spli_Vorschau->setSizes({total - preview, preview});
}
