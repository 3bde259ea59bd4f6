#pragma once
// Shared pieces of the form tests: a small test form, a fixture that points the
// settings at temporary directories, and the screenshot helper.

#include "forms/sForm.h"
#include "platform/stream/Components.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>

class QFrame;
class ScriptedMsgBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Grabs the widget and, when ZADU_SCREENSHOT_DIR names a directory, keeps the
// picture there for a look at the form.
QImage SaveScreenshot(QWidget* widget, const QString& fileName);

// Nested panels with two buttons, a label, an edit and a memo.
class TTestForm : public TsForm {
    Q_OBJECT

public:
    explicit TTestForm(QWidget* owner = nullptr) : TsForm(owner) {}

    QFrame* PA_Top = nullptr;
    QFrame* PA_Buttons = nullptr;
    QPushButton* BT_OK = nullptr;
    QPushButton* BT_Cancel = nullptr;
    QLineEdit* ED_Name = nullptr;
    QPlainTextEdit* ME_Notiz = nullptr;

    int buildLayoutCalls = 0;
    int afterFirstShowCalls = 0;
    bool loadingMaskInLoaded = false;

protected:
    void BuildLayout() override;
    void Loaded() override;
    void AfterFirstShow() override;
};

// A component that notes, when its loaded() runs, whether its form is still loading a mask.
class TLoadProbe : public QWidget, public stream::Loadable {
    Q_OBJECT

public:
    explicit TLoadProbe(QWidget* parent = nullptr) : QWidget(parent) {}
    void loaded() override;

    bool loadedCalled = false;
    bool formLoadingMask = false;
};

// The ids of the boxes asked, in order.
QStringList BoxIds(const ScriptedMsgBox& boxes);

// One line of a component tree: name, class, parent, geometry and text, in stream order.
QStringList DescribeComponents(const QWidget* form);

// Points ExePath and MandPfad at temporary directories and sets the settings the
// forms read; everything it touched is put back afterwards.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void setSetting(const QString& name, const QString& value);
    QString exePath() const { return exeDir.path() + QLatin1Char('/'); }
    QString mandPfad() const { return mandDir.path() + QLatin1Char('/'); }
    QString exeMask(const QString& name) const { return exeDir.filePath(QStringLiteral("Masken/") + name); }
    QString mandMask(const QString& name) const { return mandDir.filePath(QStringLiteral("Masken/") + name); }
    QString languageFile(const QString& name) const { return exeDir.filePath(QStringLiteral("Sprachen/") + name); }

    static QString readAnsi(const QString& fileName);
    static void writeAnsi(const QString& fileName, const QString& text);
    // A language file line: path A6 layout A6 translation FF.
    static QString line(const QString& path, const QString& layout, const QString& translation = {});

    QTemporaryDir exeDir;
    QTemporaryDir mandDir;

private:
    std::map<QString, QString> saved_;
};
