#pragma once
// The grid's own column collection: which fields a TsGrid shows, in which order,
// with which titles, widths, fonts and editors. It is a stream collection, so a
// layout file lists the columns as items and translation paths reach them by
// field name: Columns[KUNDENNR].Title.Caption.
//
// A column without a font of its own uses the grid's font; writing Font gives it
// one (and only then is it written to a layout). The same holds for the title,
// and for a column's colour.

#include "platform/stream/Collection.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class TsGrid;
class TsGridColumns;

class TsGridColumnTitle : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(TSortMarkerEh SortMarker READ SortMarker WRITE SetSortMarker)

public:
    // smDownEh is the ascending marker, smUpEh the descending one.
    enum TSortMarkerEh { smNoneEh, smDownEh, smUpEh };
    Q_ENUM(TSortMarkerEh)

    explicit TsGridColumnTitle(QObject* parent = nullptr) : QObject(parent) {}

    // Empty means: the field's display label.
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QFont Font() const;
    void SetFont(const QFont& font);
    bool HasOwnFont() const { return ownFont_; }
    void ResetFont();
    TSortMarkerEh SortMarker() const { return sortMarker_; }
    void SetSortMarker(TSortMarkerEh marker);

signals:
    void changed();

private:
    QString caption_;
    QFont font_;
    bool ownFont_ = false;
    TSortMarkerEh sortMarker_ = smNoneEh;
};

class TsGridColumn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(TsGridColumnTitle* Title READ Title)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TColumnButtonStyleEh ButtonStyle READ ButtonStyle WRITE SetButtonStyle)
    Q_PROPERTY(QStringList PickList READ PickList WRITE SetPickList)
    Q_PROPERTY(int DropDownRows READ DropDownRows WRITE SetDropDownRows)
    Q_PROPERTY(bool AutoFitColWidth READ AutoFitColWidth WRITE SetAutoFitColWidth)

public:
    enum TColumnButtonStyleEh { cbsAuto, cbsEllipsis, cbsNone, cbsUpDown, cbsDropDown, cbsAltDropDown };
    Q_ENUM(TColumnButtonStyleEh)

    explicit TsGridColumn(QObject* parent = nullptr);

    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    TsGridColumnTitle* Title() const { return title_; }
    int Width() const { return width_; }
    void SetWidth(int width);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    QFont Font() const;
    void SetFont(const QFont& font);
    bool HasOwnFont() const { return ownFont_; }
    void ResetFont();
    // Invalid: the grid's own colour.
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    bool HasColor() const { return color_.isValid(); }
    TColumnButtonStyleEh ButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(TColumnButtonStyleEh style);
    QStringList PickList() const { return pickList_; }
    void SetPickList(const QStringList& list);
    int DropDownRows() const { return dropDownRows_; }
    void SetDropDownRows(int rows);
    // Takes part in fitting the columns to the grid's width while the grid's
    // AutoFitColWidths is on.
    bool AutoFitColWidth() const { return autoFitColWidth_; }
    void SetAutoFitColWidth(bool fit);

    // The grid whose columns these are; nullptr for a free collection.
    TsGrid* Grid() const;

signals:
    void changed();

private:
    QString fieldName_;
    TsGridColumnTitle* title_;
    int width_ = 64;
    bool visible_ = true;
    bool readOnly_ = false;
    QFont font_;
    bool ownFont_ = false;
    QColor color_;
    TColumnButtonStyleEh buttonStyle_ = cbsAuto;
    QStringList pickList_;
    int dropDownRows_ = 7;
    bool autoFitColWidth_ = true;
};

class TsGridColumns : public stream::Collection {
    Q_OBJECT

public:
    // Tells the component stream which column properties are stored only when set.
    static void RegisterStreamTraits();

    explicit TsGridColumns(TsGrid* grid, QObject* parent = nullptr);

    TsGrid* Grid() const;
    TsGridColumn* Column(int index) const { return qobject_cast<TsGridColumn*>(item(index)); }
    TsGridColumn* Add() { return qobject_cast<TsGridColumn*>(add()); }
    // The first column of that field (without regard to case); nullptr when none.
    TsGridColumn* FindColumn(const QString& fieldName) const;

signals:
    // Any column's properties changed, or columns came or went.
    void columnsChanged();

protected:
    QObject* createItem() override;
    void itemAdded(QObject* item) override;

private:
    QPointer<TsGrid> grid_;
};

// The root object of a layout file: the columns of a grid and the zoom their
// widths and font sizes were made for.
class TColumnsWrapper : public QObject {
    Q_OBJECT
    Q_PROPERTY(TsGridColumns* Columns READ Columns)
    Q_PROPERTY(int Zoom MEMBER Zoom)
    Q_CLASSINFO("StreamAlways", "Zoom,Columns")

public:
    explicit TColumnsWrapper(TsGrid* grid = nullptr, QObject* parent = nullptr);

    TsGridColumns* Columns() const { return columns_; }
    int Zoom = 100;

private:
    TsGridColumns* columns_;
};
