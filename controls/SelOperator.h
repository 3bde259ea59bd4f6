#pragma once
// CheckKey is the key filter of value edits: the operator dialog and the edit fields
// share it.

#include <QChar>
#include <QStringView>

// Whether a typed character may go into an edit of the given format. A format
// beginning with "N", "n" or "D" takes digits, "+", "-", ".", the locale's decimal
// separator and Backspace, Ctrl+C, Ctrl+V and Ctrl+X; a "." becomes the decimal
// separator (key is changed). A format "A" + length + characters takes those
// characters, or a letter whose upper case is one of them (key then becomes it).
// Any other format takes every character.
bool CheckKey(QChar& key, QStringView format);
