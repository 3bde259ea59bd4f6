#pragma once
// TsNavToolBar: one of the two button rows of the navigation bar ("TOOLBAR" on
// the left, "EXITBAR" on the right). A new button goes in front of the existing
// ones.

#include <QList>
#include <QWidget>

class QHBoxLayout;

class TsNavToolBar : public QWidget {
    Q_OBJECT

public:
    explicit TsNavToolBar(QWidget* parent = nullptr);

    void InsertInFront(QWidget* button);
    // The buttons from left to right.
    QList<QWidget*> Buttons() const;
    // Frees every button (and with it its drop-down menu).
    void RemoveAll();

    int ButtonWidth = 28;
    int ButtonHeight = 28;

private:
    QHBoxLayout* layout_;
};
