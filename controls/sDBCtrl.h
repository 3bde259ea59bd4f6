#pragma once
// TsEdit: the framework's one-line edit field. It may be bound to a field of a data
// set, shows and stores the value through a format text ("N9.0", "D10", "C40",
// "A3XYZ", "M<mask>"), filters typed characters by that format, and may carry a
// button at its right edge whose style gives the field its purpose (web, mail,
// phone, dialog, lookup table, date, a list of fixed items).
//
// The work a Windows control would post to itself (button action, change notice,
// list choice) is deferred with queued calls, so it runs after the key or mouse
// handling that caused it.

#include "platform/dataset/DataLink.h"
#include "platform/dataset/DataSource.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QToolButton;
class TsCustomEdit;
class TsDialogDef;

enum TsEditButtonStyle {
    ebsNone,
    ebsHttp,
    ebsMail,
    ebsPhone,
    ebsDialog,
    ebsGridButton,
    ebsDate,
    ebsCombo,
    ebsComboList,
    ebsOpenFile,
    ebsSaveFile,
};

// The edit's link to its field.
class TsFieldDataLink : public ds::DataLink {
public:
    explicit TsFieldDataLink(TsCustomEdit& edit) : edit_(edit) {}

    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    ds::Field* GetField() const { return field_; }
    bool IsEditing() const { return editing_; }
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    // Shows the field's value again and forgets the typed text.
    void Reset();
    // Into edit state where the field may be changed; true when editing.
    bool EditField();
    bool CanModifyField() const;

    bool Primary = false;
    bool LastField = false;
    QString DefaultFormat;

    std::function<void()> OnDataChange;
    std::function<void()> OnEditingChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnActiveChange;

protected:
    void ActiveChanged() override;
    void RecordChanged(ds::Field* field) override;
    void EditingChanged() override;
    void UpdateData() override;
    void FocusControl(ds::Field* field) override;
    void LayoutChanged() override;
    void DisabledStateChanged(bool disabled) override;

private:
    void updateField();
    void setField(ds::Field* field);
    void updateEditingFlag();

    TsCustomEdit& edit_;
    QString fieldName_;
    ds::Field* field_ = nullptr;
    bool editing_ = false;
    bool modified_ = false;
};

// The list window of the drop-down styles: on top, without a frame, never active;
// the keyboard focus stays in the edit, which passes the keys on.
class TsPopup : public QListWidget {
    Q_OBJECT

public:
    explicit TsPopup(QWidget* edit);
    static constexpr int kItemHeight = 11;
    // A typed character: prefix search over the items without regard to case.
    void SearchKey(QChar ch);
    const QString& SearchText() const { return search_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString search_;
    QElapsedTimer lastKey_;
};

class TsCustomEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int Alignment READ AlignmentValue WRITE SetAlignmentValue)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(ds::DataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)

public:
    using TOnButtonClick = std::function<void(QObject* sender, const QString& value, bool& ok)>;
    using TNotifyEvent = std::function<void(QObject* sender)>;

    explicit TsCustomEdit(QWidget* parent = nullptr);
    ~TsCustomEdit() override;

    // ---- binding -------------------------------------------------------------------
    QString DataField() const { return link_->FieldName(); }
    void SetDataField(const QString& name) { link_->SetFieldName(name); }
    ds::DataSource* DataSource() const { return link_->GetDataSource(); }
    void SetDataSource(ds::DataSource* source);
    TsFieldDataLink& DataLink() { return *link_; }
    ds::Field* Field() const { return link_->GetField(); }
    ds::DataSet* BoundDataSet() const;

    // ---- format ----------------------------------------------------------------------
    QString EditMask() const { return editMaskValue_; }
    void SetEditMask(const QString& format);
    const QString& FormatText() const { return formatText_; }
    void SetFormat(const QString& format);
    // The edit mask of a date format while focused; empty for other formats.
    static QString DateMaskOf(const QString& format);
    // Shows the field's value (the link calls it).
    virtual void DataChange();
    // Writes the edit's text into the field (for storing, by the format).
    void StoreText();

    // ---- button -----------------------------------------------------------------------
    TsEditButtonStyle ButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(TsEditButtonStyle style);
    QToolButton* Button() const { return button_; }
    void ButtonClick();

    // ---- item list --------------------------------------------------------------------
    QStringList& Items() { return items_; }
    void SetItems(const QStringList& items) { items_ = items; }
    int ItemIndex() const { return itemIndex_; }
    bool DroppedDown() const { return popup_ != nullptr; }
    TsPopup* Popup() const { return popup_; }
    void DropDown();
    void CloseUp(bool accept);
    void SelectItem(int index);
    int FindItem(const QString& text, int start) const;
    // (width of "0") * n + 4, the width of n average characters of the edit's font.
    int CharsToPixels(int n) const;
    // Where the list of the given size opens below (or above) the edit, on a screen.
    static QPoint PopupPosition(QPoint editBottomLeft, int editHeight, QSize list, QRect screen);

    // ---- state ------------------------------------------------------------------------
    Qt::Alignment TextAlignment() const { return alignment_; }
    void SetTextAlignment(Qt::Alignment alignment);
    int AlignmentValue() const;
    void SetAlignmentValue(int value);
    bool HasFocus() const { return hasFocus_; }
    const QString& EnterText() const { return enterText_; }
    void SetEnterText(const QString& text) { enterText_ = text; }
    const QString& NotifiedText() const { return notifiedText_; }
    const QString& PendingText() const { return pendingText_; }
    TsDialogDef* Dialog() const { return dialog_.get(); }

    bool CR = true;
    TOnButtonClick OnButtonClick;
    TNotifyEvent OnComboChange;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnPostMessage;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeButton();
    void applyButtonFace();
    void runButtonAction();
    void runDateDialog();
    void requestService(const QString& name, bool flag, const QString& start);
    void enterEdit();
    void exitEdit();
    void setFocused(bool focused);
    void applyDateMask();
    void removeDateMask();
    bool dateMaskBlank() const;
    bool keyDown(QKeyEvent* event);
    bool characterTyped(QKeyEvent* event);
    bool dropDownKeys(QKeyEvent* event);
    bool primaryKeySearch();
    bool moveRecordByPage(QKeyEvent* event);
    void escapeTyped();
    void putLinkInEditKeepingText();
    void applyPending();
    void notifyChange();
    bool isDropDownStyle() const { return buttonStyle_ == ebsCombo || buttonStyle_ == ebsComboList; }

    std::unique_ptr<TsFieldDataLink> link_;
    std::unique_ptr<TsDialogDef> dialog_;
    QToolButton* button_ = nullptr;   // child of the edit
    QPointer<TsPopup> popup_;         // exists while the list is open
    TsEditButtonStyle buttonStyle_ = ebsNone;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool hasFocus_ = false;
    bool maskActive_ = false;
    QString formatText_;
    QString editMaskValue_;
    QString enterText_;
    QString notifiedText_;
    QString pendingText_;
    QStringList items_;
    int itemIndex_ = -1;
};

class TsEdit : public TsCustomEdit {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool CR MEMBER CR)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(bool LastField READ LastField WRITE SetLastField)
    Q_PROPERTY(bool Primary READ Primary WRITE SetPrimary)
    Q_PROPERTY(int ButtonStyle READ ButtonStyleValue WRITE SetButtonStyleValue)
    Q_PROPERTY(bool Clicked READ Clicked WRITE SetClicked STORED false)

public:
    explicit TsEdit(QWidget* parent = nullptr) : TsCustomEdit(parent) {}

    // The text through the format, for display.
    QString Text() const;
    // Stores the value through the format.
    void SetText(const QString& value);
    QStringList Items() const { return const_cast<TsEdit*>(this)->TsCustomEdit::Items(); }
    bool LastField() const { return const_cast<TsEdit*>(this)->DataLink().LastField; }
    void SetLastField(bool on) { DataLink().LastField = on; }
    bool Primary() const { return const_cast<TsEdit*>(this)->DataLink().Primary; }
    void SetPrimary(bool on) { DataLink().Primary = on; }
    int ButtonStyleValue() const { return ButtonStyle(); }
    void SetButtonStyleValue(int style);
    bool Clicked() const { return false; }
    void SetClicked(bool clicked);
};

// Registers TsEdit for mask files. Safe to call more than once.
void RegisterEditClasses();
