#pragma once
// The selection dialog as a user meets it: opened on the shared embedded test
// database with a selection file in a temporary directory, message boxes answered
// from a script, and keys and clicks sent with QTest.

#include "tests/support/TestFiles.h"
#include "editor/sSelektion.h"
#include "tests/support/ScriptedMsgBox.h"

#include <QByteArray>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace edtest {

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Writes a selection file with "Kunden" (Etiketten setting, Ort = Köln, sort Name)
// and "Große Nummern" (Nr > 10), both stamped by Anna, and the Kunden field list.
void WriteTwoSelections(const QString& path);
// The selections stored in a file: name and SQLWhere per record ("name|where").
QStringList StoredSelections(const QString& path);
// The field list stored in a file.
QStringList StoredFieldList(const QString& path);

class EditorTest : public ::testing::Test {
protected:
    QString FilePath() const { return dir.filePath(QStringLiteral("kunden.sel")); }
    // Connection, file and user; `extra` lines follow.
    QString Params(const QString& extra = {}) const;
    // Creates the dialog, gives it the parameters and shows it (the show event loads it).
    void Open(const QString& params);
    void Open() { Open(Params()); }
    void TearDown() override { form.reset(); }

    // --- looking ---------------------------------------------------------------------
    QStringList ListedNames() const;
    QString CurrentName() const;
    QStringList TreeLabels() const;
    // The node whose label is `label`; fails the test when there is none.
    ds::Bookmark Node(const QString& label) const;
    QString Value(const QString& label) const;
    int Count(const QString& feldname) const;
    bool Changed() const;

    // --- doing ---------------------------------------------------------------------
    // Types a value into the node's value cell with the keyboard.
    void TypeValue(const QString& label, const QString& value);
    // Opens the node's value cell editor with F2; nullptr (and a failure) when none shows.
    QLineEdit* OpenCellEditor(const QString& label);
    void ClickListRow(int row);
    void ClickNavigator(const QString& code);

    QTemporaryDir dir;
    ScriptedMsgBox boxes;
    std::unique_ptr<TForm1> form;
};

} // namespace edtest
