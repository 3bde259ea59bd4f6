#pragma once
// The system's edit masks in Qt terms. A row's Format, an edit field's "M" format and
// the like are written in the platform's mask notation:
//
//   mask[;save literals (0/1)[;blank character]]     "!09/09/0000;1;_", "!90:00;1;_"
//
//   0 digit required     9 digit optional     # digit or sign optional
//   L letter required    l letter optional    A alphanumeric required  a optional
//   C any char required  c any char optional  > upper case  < lower case  <> no case
//   \x the literal x     / date separator "." : time separator ":"   _ a blank
//   !  optional positions may stay empty (leading blanks; Qt has no such mode)
//
// or as a number picture ("#,#.00", "0.000"), which gives a validator for numbers
// with that many decimals instead of a mask. Everything else (an empty text, a mask
// without one input position, characters Qt cannot mask) is a plain edit.

#include <QChar>
#include <QString>

#include <memory>

class QLineEdit;
class QValidator;
class QObject;

struct TEditMask {
    enum class Kind { Plain, InputMask, Number };
    Kind kind = Kind::Plain;
    // Kind::InputMask: the QLineEdit input mask, blank character included ("99.99.9999;_").
    QString inputMask;
    // The platform's second mask field: the stored value keeps the literals.
    bool saveLiterals = true;
    QChar blank = QLatin1Char('_');
    // One character per shown position: 'i' input, 'l' literal.
    QString layout;
    // Kind::Number: digits after the separator (-1: any), group separators allowed.
    int decimals = -1;
    bool groups = false;

    bool IsPlain() const { return kind == Kind::Plain; }
};

// Reads a mask text; never fails (unknown notation gives a plain edit).
TEditMask ConvertEditMask(const QString& mask);

// The validator of a number picture, for the locale's decimal separator; nullptr for
// the other kinds. The caller (or `parent`) owns it.
QValidator* CreateMaskValidator(const TEditMask& mask, QObject* parent);

// Puts the mask on an edit: input mask or validator, nothing for a plain edit (a
// previous mask or validator is removed).
void ApplyEditMask(QLineEdit& edit, const TEditMask& mask);

// The value to store from what the edit shows: without saved literals only the input
// positions remain; blanks of unfilled positions are dropped either way.
QString MaskedValue(const TEditMask& mask, const QString& editText);
