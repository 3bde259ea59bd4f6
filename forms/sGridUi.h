#pragma once
// Small pieces that the navigator bar and the grid share: finding the control a
// form would focus first.

class QWidget;

// The first control of the form in tab order that can take the focus and is a
// tab stop; nullptr when there is none.
QWidget* FirstTabStop(QWidget* form);
