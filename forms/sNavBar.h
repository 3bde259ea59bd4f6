#pragma once
// TsNavBar: the bar of command buttons that a form puts above its data. Its
// Options choose which buttons exist (record navigation, insert and delete,
// copy, refresh, save and cancel, the lookup dialog, printer and filter menus,
// pin, exit, or the captioned buttons of the simple modes); their pictures,
// hints and enabled states follow the data set of DataSource.
//
// A click goes first to OnButtonClick, which may take the command over by
// setting ok to false; otherwise the bar performs the standard action on its data
// set. The bar also opens its data set when it is first painted, fills the
// defaults of Dialog.Default into new records and repeats PRIOR and NEXT while
// they are held down.
//
// The bar finishes its set-up in Loaded(): the component reader calls it after
// a mask has been read; a form that builds the bar in code sets the properties
// and then calls Loaded() itself. Setting Options, Printermenu, Filtermenu or
// Userdef after that rebuilds the buttons, without the printer and filter menus.
//
// Button sizes: 28 x 28 pixels at zoom 100, pictures 18 pixels wide; with
// CanScale both follow the setting Zoom (read at Loaded()). The buttons size
// themselves through their size hints, so that scaling the form does not scale
// them a second time.

#include "forms/sNavToolBar.h"
#include "platform/dataset/DataSource.h"
#include "platform/stream/Components.h"

#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

class QHBoxLayout;
class QMenu;
class QTimer;
class TsNavBar;

// The lookup dialog of the GRID button and the defaults of new records.
class TsDialogDef : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Locate MEMBER Locate)
    Q_PROPERTY(QString Start MEMBER Start)
    Q_PROPERTY(QString Dialog MEMBER Dialog)
    Q_PROPERTY(QString Default MEMBER Default)
    Q_PROPERTY(QString Return MEMBER Return)
    Q_PROPERTY(QString Filter MEMBER Filter)
    Q_PROPERTY(QString Zusatz MEMBER Zusatz)

public:
    explicit TsDialogDef(QObject* parent = nullptr) : QObject(parent) {}

    bool Locate = false;
    QString Start;   // lines Name=Field
    QString Dialog;  // the dialog's definition; only tested for being non-empty here
    QString Default; // lines Field=Value, filled into every new record
    QString Return;
    QString Filter;
    QString Zusatz;
};

// The link through which the bar follows a data source: three notifications,
// each handed to its slot.
class TsDataLink : public ds::DataLink {
public:
    std::function<void()> OnEditingChanged;
    std::function<void()> OnDataSetChanged;
    std::function<void()> OnActiveChanged;

protected:
    void EditingChanged() override;
    void DataSetChanged() override;
    void ActiveChanged() override;
};

// A button of the bar; its object name is its code (FIRST, NEXT, G1 ...).
class TsToolButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(TToolButtonStyle Style READ Style WRITE SetStyle)

public:
    enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };
    Q_ENUM(TToolButtonStyle)

    explicit TsToolButton(QWidget* parent = nullptr);

    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    TToolButtonStyle Style() const { return style_; }
    void SetStyle(TToolButtonStyle style);
    // The size the bar gives its buttons (a divider is 8 pixels wide).
    void SetButtonSize(QSize size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void mouseDown(TsToolButton* button, Qt::MouseButton which);
    void mouseUp(TsToolButton* button, Qt::MouseButton which);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int imageIndex_ = -1;
    TToolButtonStyle style_ = tbsButton;
    QSize buttonSize_{28, 28};
};

class TsNavBar : public QFrame, public stream::Loadable {
    Q_OBJECT
    // Stored whenever true, though a new bar has it true as well.
    Q_CLASSINFO("StreamAlways", "DialogfromForm")
    Q_PROPERTY(QString Printermenu READ Printermenu WRITE SetPrintermenu)
    Q_PROPERTY(QString Filtermenu READ Filtermenu WRITE SetFiltermenu)
    Q_PROPERTY(QString Userdef READ Userdef WRITE SetUserdef)
    Q_PROPERTY(ds::DataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(TsNavBarOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TsDialogDef* Dialog READ Dialog)
    Q_PROPERTY(bool LoadfromForm MEMBER LoadfromForm)
    Q_PROPERTY(ds::DataSource* MasterSource READ MasterSource WRITE SetMasterSource)
    Q_PROPERTY(QString MasterFields MEMBER MasterFields)
    Q_PROPERTY(QString Detailfields MEMBER Detailfields)
    Q_PROPERTY(bool Autoopen MEMBER Autoopen)
    Q_PROPERTY(bool DialogfromForm MEMBER DialogfromForm)
    Q_PROPERTY(bool EnableInsert READ EnableInsert WRITE SetEnableInsert)
    Q_PROPERTY(bool EnableDelete READ EnableDelete WRITE SetEnableDelete)
    Q_PROPERTY(bool CanScale MEMBER CanScale)

public:
    // Bit n of the set is the option in position n.
    enum TsNavBarOption {
        nbFile = 1 << 0,
        nbInsert = 1 << 1,
        nbCopy = 1 << 2,
        nbSave = 1 << 3,
        nbSearch = 1 << 4,
        nbUserDef = 1 << 5,
        nbPrinter = 1 << 6,
        nbFilter = 1 << 7,
        nbPin = 1 << 8,
        nbGridButton = 1 << 9,
        nbDialog = 1 << 10,
        nbExit = 1 << 11,
        nbInsertUpdateDelete = 1 << 12,
        nbInsertDelete = 1 << 13,
        nbUpdateDelete = 1 << 14,
        nbDruck = 1 << 15,
        nbRefresh = 1 << 16,
    };
    Q_DECLARE_FLAGS(TsNavBarOptions, TsNavBarOption)
    Q_FLAG(TsNavBarOptions)

    // Sender is the clicked button (its object name is its code); ok arrives true,
    // false suppresses the standard action.
    using TOnButtonClickEvent = std::function<void(QObject* sender, bool& ok)>;
    using TNotifyEvent = std::function<void(QObject* sender)>;

    explicit TsNavBar(QWidget* parent = nullptr);
    ~TsNavBar() override;

    // --- properties ------------------------------------------------------------
    QString Printermenu() const { return printermenu_; }
    void SetPrintermenu(const QString& entries);
    QString Filtermenu() const { return filtermenu_; }
    void SetFiltermenu(const QString& entries);
    QString Userdef() const { return userdef_; }
    void SetUserdef(const QString& text);
    ds::DataSource* DataSource() const { return link_.GetDataSource(); }
    void SetDataSource(ds::DataSource* source);
    ds::DataSource* MasterSource() const { return masterLink_.GetDataSource(); }
    void SetMasterSource(ds::DataSource* source);
    TsNavBarOptions Options() const { return options_; }
    void SetOptions(TsNavBarOptions options);
    TsDialogDef* Dialog() const { return dialog_; }
    bool EnableInsert() const { return enableInsert_; }
    void SetEnableInsert(bool enable);
    bool EnableDelete() const { return enableDelete_; }
    void SetEnableDelete(bool enable);

    bool LoadfromForm = false;
    QString MasterFields;
    QString Detailfields;
    bool Autoopen = true;
    bool DialogfromForm = true;
    bool CanScale = true;

    TOnButtonClickEvent OnButtonClick;
    TNotifyEvent OnAfterOpen;
    TNotifyEvent OnBeforeOpen;
    // Sender is the chosen QAction of the printer or filter menu: its text is the
    // entry, its data (and its property "Tag") the entry's 0-based position.
    TNotifyEvent OnReportClick;

    // --- set-up ------------------------------------------------------------------
    // Button sizes from the setting Zoom (written as 100 when it reads 0), the
    // pictures, then the buttons with the printer and filter menus.
    void Loaded();
    void loaded() override { Loaded(); }
    // Rebuilds every button; the printer and filter groups only withMenus.
    void BuildButtons(bool withMenus);
    // The enabled state of every button from the data set's state.
    void UpdateButtons();

    // --- commands ------------------------------------------------------------------
    // The click protocol: OnButtonClick, then the standard action of the button's
    // code. Errors of the data set pass to the caller.
    void ButtonClick(QWidget* button);
    // GRID: the lookup dialog through the service request "kxGridButton.dll".
    void RunLookupDialog();

    // --- parts, for forms and tests ---------------------------------------------------
    TsNavToolBar* ToolBar() const { return toolBar_; }
    TsNavToolBar* ExitBar() const { return exitBar_; }
    // The built button of that code (tool buttons and captioned buttons); nullptr when none.
    QWidget* Button(const QString& code) const;
    // The pictures, 18 pixels wide and ImageHeight() high, in image-index order.
    const std::vector<QPixmap>& Images() const { return images_; }
    int ImageHeight() const { return imageHeight_; }
    QMenu* PrinterMenu() const { return printerMenu_.get(); }
    QMenu* FilterMenu() const { return filterMenu_.get(); }
    // The PRIOR / NEXT repeat.
    QTimer* RepeatTimer() const { return repeatTimer_; }
    void RepeatTick();
    bool FirstPaintPending() const { return firstPaintPending_; }
    bool MasterChangePending() const { return masterChangePending_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The message a pending master change is cleared with; it does nothing here.
    virtual void MasterChangeMessage() {}

private:
    bool GridButtonMode() const { return options_.testFlag(nbGridButton); }
    void LoadImages();
    void BuildCaptioned(const QStringList& codes, bool updateDeleteCaption);
    void BuildGridButtonMode();
    void BuildToolBarGroups(bool withMenus);
    void AddGroup(TsNavToolBar* bar, const QStringList& codes, const QString& divider);
    void AddMenuGroup(const QString& code, const QString& divider, const QString& entries,
                      std::unique_ptr<QMenu>& menu);
    TsToolButton* NewButton(const QString& code);
    TsToolButton* NewDivider(const QString& code);
    QToolButton* NewCaptionedButton(const QString& code, const QString& caption);
    void RemoveButtons();
    void SetButtonEnabled(const QString& code, bool enabled) const;

    void StandardAction(const QString& code, ds::DataSet* data);
    void GridButtonModeAction(const QString& code, ds::DataSet* data);
    bool ConfirmDiscard(ds::DataSet* data) const;
    void Move(const QString& code, ds::DataSet* data);
    void InsertRecord(ds::DataSet* data);
    void SetOwnerModalResult(int result);

    void FillNewRecordDefaults();
    void FirstPaint();
    void MasterChanged();
    void PostMasterChangeMessage();
    void ButtonMouseDown(TsToolButton* button, Qt::MouseButton which);
    void ButtonMouseUp();
    void ReportClicked(QObject* item);

    QString printermenu_;
    QString filtermenu_;
    QString userdef_;
    TsNavBarOptions options_;
    bool enableInsert_ = true;
    bool enableDelete_ = true;
    bool loaded_ = false;
    TsDialogDef* dialog_;
    TsNavToolBar* toolBar_;
    TsNavToolBar* exitBar_;
    QHBoxLayout* layout_;
    std::vector<QPixmap> images_;
    int imageHeight_ = 18;
    std::vector<QPointer<QToolButton>> captioned_;
    QTimer* repeatTimer_;
    QPointer<TsToolButton> repeatButton_;
    std::unique_ptr<QMenu> printerMenu_;
    std::unique_ptr<QMenu> filterMenu_;
    bool firstPaintPending_ = true;
    bool masterChangePending_ = false;
    TsDataLink link_;
    TsDataLink masterLink_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TsNavBar::TsNavBarOptions)

// Registers TsNavBar and TsToolButton with the component stream (idempotent).
void RegisterNavBarClasses();
