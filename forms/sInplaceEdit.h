#pragma once
// The grid's in-place editor (the delegate that creates it: sGridDelegate.h).
//
// TsInplaceEdit is a line edit with an optional button at its right: an arrow
// that opens the column's pick list (styles esPickList, esDropDown) or an
// ellipsis that reports a click (esEllipsis). Alt+Down and F4 in the editor do
// what the button does.

#include <QLineEdit>
#include <QStringList>

class QListWidget;
class QToolButton;

// The editor styles; a column's button style chooses one, OnEditstyleEvent may change it.
enum TEditStyle : int { esSimple, esEllipsis, esPickList, esDataList, esDropDown, esUpDown };

class TsInplaceEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TsInplaceEdit(QWidget* parent = nullptr);

    int EditStyle() const { return editStyle_; }
    void SetEditStyle(int style);
    QStringList PickList() const { return pickList_; }
    void SetPickList(const QStringList& list) { pickList_ = list; }
    void SetDropDownRows(int rows) { dropDownRows_ = rows; }
    QToolButton* EditButton() const { return button_; }
    // The pick list's popup; nullptr until first opened.
    QListWidget* ListPopup() const { return list_; }
    bool ListShowing() const;

    // What a click on the edit button does: open or close the list, or report an
    // ellipsis click.
    void EditButtonClick();
    void OpenList();
    void CloseList(bool accept);

    // The text the editor started with, to tell whether the user changed it.
    QString StartText;

signals:
    void ellipsisClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HasListButton() const { return editStyle_ == esPickList || editStyle_ == esDropDown; }
    void PlaceButton();

    int editStyle_ = esSimple;
    QStringList pickList_;
    int dropDownRows_ = 7;
    QToolButton* button_;
    QListWidget* list_ = nullptr;
};
