/*
 * Builds the sample dialog in code, with values that differ from the widgets' defaults, and
 * registers the classes so that the stream can create them. The same dialog class serves both
 * ends: built with its layout it is full of named children, while the registered factory builds it
 * bare. Grid and form each append their object name to one shared list when loaded() runs, which
 * makes the order of those calls visible to a test.
 */
#include "tests/support/StreamTestForm.h"

#include "platform/stream/ClassRegistry.h"
#include "platform/stream/widgets/StandardClasses.h"
#include "platform/stream/Property.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

// Shared by every grid and form of the process and only appended to here, so a test that compares
// it has to clear it first.
QStringList TestGrid::loadOrder;

void TestGrid::loaded()
{
    // Both values are snapshots of the moment of the call; columns added later do not change them.
    columnsAtLoaded = columns_->count();
    loadingAtLoaded = stream::IsLoading(this);
    loadOrder.append(objectName());
}

void TestForm::loaded() { TestGrid::loadOrder.append(objectName()); }

TestForm::TestForm(bool buildLayout, QWidget* parent) : QDialog(parent)
{
    // A bare form has no object name either, so loaded() appends an empty string unless a name was
    // set in between.
    if (!buildLayout)
        return;
    setObjectName(QStringLiteral("FormTest"));
    setWindowTitle(QStringLiteral("Selektion"));
    setGeometry(100, 100, 420, 300);

    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("PA_Top"));
    top->setFrameShape(QFrame::StyledPanel);
    top->setGeometry(0, 0, 420, 60);

    auto* inner = new QFrame(top);
    inner->setObjectName(QStringLiteral("PA_Inner"));
    // Positions count from the direct parent: the OK button at 8,8 in this panel at 4,4 lies at
    // 12,12 of the form.
    inner->setGeometry(4, 4, 200, 52);

    auto* ok = new QPushButton(QStringLiteral("OK"), inner);
    ok->setObjectName(QStringLiteral("BT_OK"));
    ok->setGeometry(8, 8, 75, 25);
    ok->setToolTip(QStringLiteral("Übernehmen"));
    stream::BindEvent(ok, u"OnClick", this, QStringLiteral("BT_OKClick"));

    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), inner);
    cancel->setObjectName(QStringLiteral("BT_Cancel"));
    cancel->setGeometry(90, 8, 75, 25);
    cancel->setEnabled(false);

    auto* label = new QLabel(QStringLiteral("Name:"), this);
    label->setObjectName(QStringLiteral("LA_Name"));
    label->setGeometry(8, 70, 60, 20);

    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("ED_Name"));
    edit->setGeometry(70, 70, 200, 22);
    edit->setText(QStringLiteral("Müller"));
    edit->setMaxLength(30);
    // Bound after the text is set, so building the form leaves the changes counter at 0.
    stream::BindEvent(edit, u"OnChange", this, QStringLiteral("ED_NameChange"));

    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("ME_Notiz"));
    memo->setGeometry(8, 100, 260, 80);
    memo->setPlainText(QStringLiteral("a\nb"));

    auto* combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("CB_Art"));
    combo->setGeometry(280, 70, 120, 22);
    combo->addItems({QStringLiteral("Kunde"), QStringLiteral("Lieferant"), QStringLiteral("It's")});
    // Needs the items first; index 1 selects "Lieferant", where a freshly filled box would stand
    // on index 0.
    combo->setCurrentIndex(1);

    auto* hidden = new QLabel(QStringLiteral("versteckt"), this);
    hidden->setObjectName(QStringLiteral("LA_Hidden"));
    hidden->setGeometry(280, 100, 100, 20);
    // An explicit hide outlasts the showing of the form: the siblings appear, this label does not.
    hidden->setVisible(false);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PC_Seiten"));
    tabs->setGeometry(8, 190, 400, 100);
    // Made without a parent, because addTab hands the page to the tab widget.
    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("TS_Allgemein"));
    tabs->addTab(page1, QStringLiteral("Allgemein"));
    auto* page2 = new QWidget;
    page2->setObjectName(QStringLiteral("TS_Extras"));
    tabs->addTab(page2, QStringLiteral("Extras"));
    auto* check = new QCheckBox(QStringLiteral("Aktiv"), page2);
    check->setObjectName(QStringLiteral("CK_Aktiv"));
    check->setGeometry(4, 4, 100, 20);
    check->setChecked(true);
    tabs->setCurrentIndex(1);

    auto* grid = new TestGrid(this);
    grid->setObjectName(QStringLiteral("GR_1"));
    grid->setGeometry(280, 130, 120, 50);
    auto* column = qobject_cast<TestColumn*>(grid->Columns()->add());
    column->setFieldname(QStringLiteral("KUNDENNR"));
    column->setWidth(80);
    column->Title()->setCaption(QStringLiteral("Kunde"));
    column->setPickList({QStringLiteral("A"), QStringLiteral("B")});
    // This column sets no width and no pick list, so it keeps 64 and an empty list beside the
    // first column's 80 and two entries.
    column = qobject_cast<TestColumn*>(grid->Columns()->add());
    column->setFieldname(QStringLiteral("NAME"));
    column->Title()->setCaption(QStringLiteral("Name"));
    // A reference to a sibling, not to a child of the grid.
    grid->setFocusControl(edit);
}

void RegisterTestClasses()
{
    stream::RegisterStandardClasses();
    // The factory passes false, since a form that built its own layout would already hold the
    // children a stream is about to create.
    stream::RegisterClass<TestGrid>();
    // A form's construction may do work: the writer takes its defaults from QDialog.
    stream::RegisterClass(
        TestForm::staticMetaObject,
        [](QObject* parent) -> QObject* { return new TestForm(false, qobject_cast<QWidget*>(parent)); }, false);
}
