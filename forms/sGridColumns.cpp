/*
 * Keeps the columns of a grid with their titles and carries changes upward by signals: a title's
 * change is re-emitted by its column, and the collection turns a column's change into
 * columnsChanged. A font that is not set on a title or column is looked up at the grid on each
 * call, so it follows the grid's font. That lookup walks the QObject parents, so a column needs
 * the collection as its parent and a title needs its column.
 */
#include "forms/sGridColumns.h"

#include "basis/Names.h"

#include "forms/sGrid.h"
#include "platform/stream/ClassRegistry.h"

// --- TsGridColumnTitle ---------------------------------------------------------------

void TsGridColumnTitle::SetCaption(const QString& caption)
{
    // An equal value ends here without a signal, so a handler of changed that sets the same
    // caption again starts no second round.
    if (caption == caption_)
        return;
    caption_ = caption;
    emit changed();
}

QFont TsGridColumnTitle::Font() const
{
    if (ownFont_)
        return font_;
    // The way up is title, column, collection, grid; where a link is missing, the result is a
    // default QFont.
    const auto* column = qobject_cast<const TsGridColumn*>(parent());
    const TsGrid* grid = column ? column->Grid() : nullptr;
    return grid ? grid->font() : QFont();
}

void TsGridColumnTitle::SetFont(const QFont& font)
{
    // There is no test for an equal font: even one that matches the grid's becomes the title's own
    // and stops following the grid.
    font_ = font;
    ownFont_ = true;
    emit changed();
}

void TsGridColumnTitle::ResetFont()
{
    ownFont_ = false;
    emit changed();
}

void TsGridColumnTitle::SetSortMarker(TSortMarkerEh marker)
{
    if (marker == sortMarker_)
        return;
    sortMarker_ = marker;
    emit changed();
}

// --- TsGridColumn ---------------------------------------------------------------------

TsGridColumn::TsGridColumn(QObject* parent) : QObject(parent), title_(new TsGridColumnTitle(this))
{
    connect(title_, &TsGridColumnTitle::changed, this, &TsGridColumn::changed);
}

TsGrid* TsGridColumn::Grid() const
{
    const auto* columns = qobject_cast<const TsGridColumns*>(parent());
    return columns ? columns->Grid() : nullptr;
}

void TsGridColumn::SetFieldName(const QString& name)
{
    if (name == fieldName_)
        return;
    fieldName_ = name;
    emit changed();
}

void TsGridColumn::SetWidth(int width)
{
    if (width == width_)
        return;
    width_ = width;
    emit changed();
}

void TsGridColumn::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    emit changed();
}

void TsGridColumn::SetReadOnly(bool readOnly)
{
    if (readOnly == readOnly_)
        return;
    readOnly_ = readOnly;
    emit changed();
}

QFont TsGridColumn::Font() const
{
    if (ownFont_)
        return font_;
    const TsGrid* grid = Grid();
    return grid ? grid->font() : QFont();
}

void TsGridColumn::SetFont(const QFont& font)
{
    font_ = font;
    ownFont_ = true;
    emit changed();
}

void TsGridColumn::ResetFont()
{
    // font_ keeps its old value, but Font() no longer reads it and asks the grid again.
    ownFont_ = false;
    emit changed();
}

void TsGridColumn::SetColor(const QColor& color)
{
    color_ = color;
    emit changed();
}

void TsGridColumn::SetButtonStyle(TColumnButtonStyleEh style)
{
    buttonStyle_ = style;
    emit changed();
}

void TsGridColumn::SetPickList(const QStringList& list)
{
    pickList_ = list;
    emit changed();
}

void TsGridColumn::SetDropDownRows(int rows)
{
    // Emits no changed, so a new row count alone does not reach columnsChanged.
    dropDownRows_ = rows;
}

void TsGridColumn::SetAutoFitColWidth(bool fit)
{
    if (fit == autoFitColWidth_)
        return;
    autoFitColWidth_ = fit;
    emit changed();
}

// --- TsGridColumns -----------------------------------------------------------------------

void TsGridColumns::RegisterStreamTraits()
{
    // The initialiser of a local static runs once per process, so further collections do not
    // register the conditions again.
    static const bool done = [] {
        // Font() also returns the inherited grid font, so the condition asks for an own font
        // rather than looking at the value.
        stream::Traits(TsGridColumn::staticMetaObject)
            .storedIf(QStringLiteral("Font"), [](const QObject* o) { return static_cast<const TsGridColumn*>(o)->HasOwnFont(); })
            .storedIf(QStringLiteral("Color"), [](const QObject* o) { return static_cast<const TsGridColumn*>(o)->HasColor(); });
        stream::Traits(TsGridColumnTitle::staticMetaObject)
            .storedIf(QStringLiteral("Font"),
                      [](const QObject* o) { return static_cast<const TsGridColumnTitle*>(o)->HasOwnFont(); });
        return true;
    }();
    (void)done;
}

TsGridColumns::TsGridColumns(TsGrid* grid, QObject* parent) : stream::Collection(parent), grid_(grid)
{
    RegisterStreamTraits();
    connect(this, &stream::Collection::itemsChanged, this, &TsGridColumns::columnsChanged);
}

// Out of line: QPointer needs the whole grid class, which this header only names.
TsGrid* TsGridColumns::Grid() const { return grid_; }

// The first match in collection order wins when two columns share a field name; without a match
// the result is nullptr.
TsGridColumn* TsGridColumns::FindColumn(const QString& fieldName) const
{
    for (int i = 0; i < count(); ++i)
        if (TsGridColumn* column = Column(i); column && SameName(column->FieldName(), fieldName))
            return column;
    return nullptr;
}

QObject* TsGridColumns::createItem()
{
    // The collection as parent is what lets the column's Grid() find the grid.
    return new TsGridColumn(this);
}

void TsGridColumns::itemAdded(QObject* item)
{
    // Qt drops this connection when the column is destroyed, so removal needs no counterpart.
    if (auto* column = qobject_cast<TsGridColumn*>(item))
        connect(column, &TsGridColumn::changed, this, &TsGridColumns::columnsChanged);
}

// --- TColumnsWrapper ------------------------------------------------------------------------

TColumnsWrapper::TColumnsWrapper(TsGrid* grid, QObject* parent)
    : QObject(parent), columns_(new TsGridColumns(grid, this))
{
}
