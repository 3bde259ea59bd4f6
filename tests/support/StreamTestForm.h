/*
 * Declares a widget whose properties cover plain values, enums, a variant, a widget reference and
 * two collections, together with the dialog that holds it. The grid owns its collections, each
 * collection makes its own item type through createItem(), and a column in turn owns its title, so
 * a nested value is reached by walking grid, collection, item and title. Setters only store what
 * they get, which lets a test read back exactly what was written. The loaded() overrides record
 * when they ran, and the dialog's slots count the events that reach them.
 */
#pragma once
// A small form for the stream and translation tests: nested panels, buttons, an
// edit, a memo, a combo box, a tab widget, and a grid-like component whose
// columns are a collection with title sub-objects.

#include "platform/stream/Collection.h"
#include "platform/stream/Components.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// Lives inside a column and is changed in place: the column's Title property has no WRITE, so the
// object itself can't be swapped through the property system.
class TestColumnTitle : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
public:
    explicit TestColumnTitle(QObject* parent = nullptr) : QObject(parent) {}
    QString Caption() const { return caption_; }
    void setCaption(const QString& caption) { caption_ = caption; }
    QColor Color() const { return color_; }
    void setColor(const QColor& color) { color_ = color; }

private:
    QString caption_;
    QColor color_ = Qt::black;
};

class TestColumn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Fieldname READ Fieldname WRITE setFieldname)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(TestColumnTitle* Title READ Title)
    Q_PROPERTY(QStringList PickList READ PickList WRITE setPickList)
public:
    // The title is created with the column and is its child, so Title() is valid for the column's
    // whole life and needs no delete.
    explicit TestColumn(QObject* parent = nullptr) : QObject(parent), title_(new TestColumnTitle(this)) {}
    QString Fieldname() const { return fieldname_; }
    void setFieldname(const QString& name) { fieldname_ = name; }
    int Width() const { return width_; }
    void setWidth(int width) { width_ = width; }
    TestColumnTitle* Title() const { return title_; }
    QStringList PickList() const { return pickList_; }
    void setPickList(const QStringList& list) { pickList_ = list; }

private:
    QString fieldname_;
    // Kept by a column that sets no width, such as the second one of the test form.
    int width_ = 64;
    TestColumnTitle* title_;
    QStringList pickList_;
};

class TestColumns : public stream::Collection {
    Q_OBJECT
public:
    using Collection::Collection;

protected:
    // Decides the item type of the collection; a caller of add() casts the result to TestColumn.
    // The collection becomes the parent, so items end with it at the latest.
    QObject* createItem() override { return new TestColumn(this); }
};

// Items without a Fieldname: addressed by position.
class TestTab : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)
public:
    explicit TestTab(QObject* parent = nullptr) : QObject(parent) {}
    QString Text() const { return text_; }
    void setText(const QString& text) { text_ = text; }

private:
    QString text_;
};

class TestTabs : public stream::Collection {
    Q_OBJECT
public:
    using Collection::Collection;

protected:
    // The same pattern as in TestColumns, but the items are TestTab objects, which have a Text and
    // no sub-object.
    QObject* createItem() override { return new TestTab(this); }
};

// Properties of every kind a translation path may set.
class TestGrid : public QWidget, public stream::Loadable {
    Q_OBJECT
    Q_PROPERTY(TestColumns* Columns READ Columns)
    Q_PROPERTY(TestTabs* Tabs READ Tabs)
    Q_PROPERTY(QWidget* FocusControl READ FocusControl WRITE setFocusControl)
    Q_PROPERTY(QChar PasswordChar READ PasswordChar WRITE setPasswordChar)
    Q_PROPERTY(double Factor READ Factor WRITE setFactor)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(Qt::Alignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(Qt::CheckState State READ State WRITE setState)
    Q_PROPERTY(QVariant Tag READ Tag WRITE setTag)
    Q_PROPERTY(QString Secret READ Secret WRITE setSecret STORED false)
    Q_PROPERTY(int Zoom READ Zoom WRITE setZoom)
    Q_CLASSINFO("StreamAlways", "Zoom")
    Q_CLASSINFO("event:OnChange", "changed()")
public:
    // Both collections exist before any property can be set and are children of the grid, so
    // Columns() and Tabs() do not return null.
    explicit TestGrid(QWidget* parent = nullptr)
        : QWidget(parent), columns_(new TestColumns(this)), tabs_(new TestTabs(this))
    {
    }

    TestColumns* Columns() const { return columns_; }
    TestTabs* Tabs() const { return tabs_; }
    QWidget* FocusControl() const { return focusControl_; }
    void setFocusControl(QWidget* control) { focusControl_ = control; }
    QChar PasswordChar() const { return passwordChar_; }
    void setPasswordChar(QChar c) { passwordChar_ = c; }
    double Factor() const { return factor_; }
    void setFactor(double f) { factor_ = f; }
    QColor Color() const { return color_; }
    void setColor(const QColor& c) { color_ = c; }
    Qt::Alignment Alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment a) { alignment_ = a; }
    Qt::CheckState State() const { return state_; }
    void setState(Qt::CheckState s) { state_ = s; }
    QVariant Tag() const { return tag_; }
    void setTag(const QVariant& v) { tag_ = v; }
    QString Secret() const { return secret_; }
    void setSecret(const QString& s) { secret_ = s; }
    int Zoom() const { return zoom_; }
    void setZoom(int z) { zoom_ = z; }

    void loaded() override;
    // What loaded() saw: the columns' count and whether the grid still counted as loading.
    int columnsAtLoaded = -1;
    // Starts at the opposite of a finished load: false here proves that loaded() ran and that the
    // grid no longer counted as loading, just as -1 above shows that it never ran.
    bool loadingAtLoaded = true;
    static QStringList loadOrder;

signals:
    // The class info for OnChange names this signal as text, which the compiler does not check; a
    // rename has to change both places.
    void changed();

private:
    TestColumns* columns_;
    TestTabs* tabs_;
    // The grid does not own this widget; the QPointer turns null when the widget is destroyed, so
    // FocusControl() never returns a dangling pointer.
    QPointer<QWidget> focusControl_;
    QChar passwordChar_ = u' ';
    double factor_ = 1.0;
    QColor color_ = Qt::white;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    Qt::CheckState state_ = Qt::Unchecked;
    // Starts as an invalid variant, which is distinct from one that holds 0 or an empty string.
    QVariant tag_;
    QString secret_;
    int zoom_ = 100;
};

class TestForm : public QDialog, public stream::Loadable {
    Q_OBJECT
public:
    // Without a layout the form is empty, as a form built from a mask starts.
    explicit TestForm(bool buildLayout = true, QWidget* parent = nullptr);

    void loaded() override;

    // Both counters start at 0 and are raised only by the slots below, one step for each call.
    int okClicks = 0;
    int changes = 0;

public slots:
    // The constructor binds these slots to the button and the edit by their names as strings, so a
    // renamed slot still compiles while its binding no longer matches.
    void BT_OKClick() { ++okClicks; }
    void ED_NameChange() { ++changes; }
};

// Registers the test classes with the stream (idempotent).
void RegisterTestClasses();
