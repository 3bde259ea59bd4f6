// The published properties: what the registry adds, hides and binds.

#include "platform/stream/ClassRegistry.h"
#include "platform/stream/Collection.h"
#include "platform/stream/Components.h"
#include "platform/stream/Property.h"
#include "tests/support/StreamTestForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// gtest builds a fresh fixture for each test, so SetUp calls RegisterTestClasses again before
// every body in the same process. Registration therefore has to bear being repeated.
class PropertyModelTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestClasses(); }
};

// Keeps the order in which Properties yields the entries and keeps duplicates too, because a
// caller counts them with removeDuplicates.
QStringList namesOf(const QObject* object)
{
    QStringList names;
    for (const stream::Property& property : stream::Properties(object))
        names.append(property.name());
    return names;
}

} // namespace

TEST_F(PropertyModelTest, StandardWidgetsPublishTheLayoutNames)
{
    // Names in published must be there and names in hidden must not; whatever else a widget
    // publishes goes unchecked. The comparison respects letter case, so a button can be required
    // to have "Visible" and to lack "visible".
    struct Case {
        QWidget* widget;
        QStringList published;
        QStringList hidden;
    };
    // Parent of all the widgets in the table. The cases hold bare pointers, and the widgets are
    // deleted together with the owner.
    QWidget owner;
    const std::vector<Case> cases = {
        {new QPushButton(&owner), {"Caption", "Hint", "Visible", "Enabled", "geometry", "OnClick"}, {"text", "toolTip", "visible", "enabled"}},
        {new QLabel(&owner), {"Caption", "alignment"}, {"text", "windowTitle"}},
        {new QGroupBox(&owner), {"Caption", "checkable"}, {"title"}},
        {new QTextEdit(&owner), {"Lines", "OnChange"}, {"html", "plainText", "markdown"}},
        {new QComboBox(&owner), {"Items", "currentIndex", "OnChange"}, {}},
        {new QTabWidget(&owner), {"Caption", "currentIndex"}, {"palette", "locale"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget->metaObject()->className());
        QStringList names = namesOf(c.widget);
        for (const QString& name : c.published)
            EXPECT_TRUE(names.contains(name)) << name.toStdString();
        for (const QString& name : c.hidden)
            EXPECT_FALSE(names.contains(name)) << name.toStdString();
        // removeDuplicates returns how many entries it dropped, so 0 means no name was listed
        // twice. It also respects case: "Visible" beside "visible" would not count here, which is
        // why the hidden lists name such pairs.
        EXPECT_EQ(names.removeDuplicates(), 0);
    }
}

TEST_F(PropertyModelTest, KindsFollowTheTypes)
{
    TestGrid grid;
    // Kind and named values are separate matters: Color counts as Integer here, yet further down
    // it has names for its values. Visible is expected as an Enumeration, in the same group as
    // State.
    const std::vector<std::pair<const char*, stream::PropertyKind>> cases = {
        {"Columns", stream::PropertyKind::Object},     {"FocusControl", stream::PropertyKind::Object},
        {"PasswordChar", stream::PropertyKind::Char},  {"Factor", stream::PropertyKind::Float},
        {"Color", stream::PropertyKind::Integer},      {"Alignment", stream::PropertyKind::Set},
        {"State", stream::PropertyKind::Enumeration},  {"Visible", stream::PropertyKind::Enumeration},
        {"Tag", stream::PropertyKind::Variant},        {"Caption", stream::PropertyKind::Text},
        {"OnChange", stream::PropertyKind::Event},     {"geometry", stream::PropertyKind::Other},
        {"Zoom", stream::PropertyKind::Integer},
    };
    for (const auto& [name, kind] : cases) {
        // The name is looked up in lower case, "PasswordChar" as "passwordchar", so each row also
        // shows that FindProperty ignores letter case. The ASSERT that follows is needed because
        // the optional is dereferenced right after it.
        const std::optional<stream::Property> property = stream::FindProperty(&grid, QString::fromLatin1(name).toLower());
        ASSERT_TRUE(property.has_value()) << name;
        EXPECT_EQ(property->kind(), kind) << name;
    }
    // Columns and FocusControl are both of kind Object; isCollectionValued is what tells a
    // collection from a reference to another object.
    EXPECT_TRUE(stream::FindProperty(&grid, u"Columns")->isCollectionValued(&grid));
    EXPECT_FALSE(stream::FindProperty(&grid, u"FocusControl")->isCollectionValued(&grid));
    EXPECT_FALSE(stream::FindProperty(&grid, u"Secret")->isStored(&grid));
    EXPECT_TRUE(stream::FindProperty(&grid, u"Color")->hasNamedValues());
    // nameOfValue goes from the value to its symbolic name, so a red QColor gives "clRed" and the
    // wait cursor "crHourGlass".
    EXPECT_EQ(stream::FindProperty(&grid, u"Color")->nameOfValue(QColor(Qt::red)), QStringLiteral("clRed"));
    EXPECT_EQ(stream::FindProperty(&grid, u"cursor")->nameOfValue(QCursor(Qt::WaitCursor)), QStringLiteral("crHourGlass"));
}

TEST_F(PropertyModelTest, EventsBindToMethodsOfTheRootByName)
{
    TestForm form(false);
    auto* grid = new TestGrid(&form);
    // Declared with Q_CLASSINFO on the grid; methods compare without regard to case.
    EXPECT_TRUE(stream::BindEvent(grid, u"OnChange", &form, QStringLiteral("bt_okclick")));
    // The handler comes back in the spelling of the method's declaration, not in the "bt_okclick"
    // that was passed when binding.
    EXPECT_EQ(stream::EventHandler(grid, u"onchange"), QStringLiteral("BT_OKClick"));
    emit grid->changed();
    // The counter is read straight after the emit without running an event loop, so the bound
    // method has to be called synchronously.
    EXPECT_EQ(form.okClicks, 1);

    // A method that does not exist changes nothing; the empty name detaches.
    EXPECT_FALSE(stream::BindEvent(grid, u"OnChange", &form, QStringLiteral("Fehlt")));
    emit grid->changed();
    // The rise from 1 to 2 shows that the earlier binding outlived the failed call.
    EXPECT_EQ(form.okClicks, 2);
    // An empty name counts as success and returns true, unlike the unknown name above. The counter
    // then stays at 2.
    EXPECT_TRUE(stream::BindEvent(grid, u"OnChange", &form, QString()));
    emit grid->changed();
    EXPECT_EQ(form.okClicks, 2);
    EXPECT_EQ(stream::EventHandler(grid, u"OnChange"), QString());

    // Binding again replaces the old connection instead of adding one.
    stream::BindEvent(grid, u"OnChange", &form, QStringLiteral("ED_NameChange"));
    stream::BindEvent(grid, u"OnChange", &form, QStringLiteral("ED_NameChange"));
    emit grid->changed();
    // Had both connections stayed alive, this single emit would have raised the counter to 2.
    EXPECT_EQ(form.changes, 1);
}

TEST_F(PropertyModelTest, ComponentsAreNamedAndFoundAnywhereBelowTheForm)
{
    TestForm form;
    EXPECT_NE(stream::FindComponent(&form, u"ck_aktiv"), nullptr); // on a tab page
    // QTabWidget creates this inner widget itself to hold its pages. The search has to pass
    // through it to reach ck_aktiv, yet must not report it as a component.
    EXPECT_EQ(stream::FindComponent(&form, u"qt_tabwidget_stackedwidget"), nullptr);
    EXPECT_TRUE(stream::Owns(&form, stream::FindComponent(&form, u"BT_OK")));

    auto* helper = new QLabel(&form);
    helper->setObjectName(QStringLiteral("LA_Helper"));
    // The label has an object name and sits directly on the form, so the transient mark alone
    // accounts for its not being found.
    stream::SetTransient(helper);
    EXPECT_EQ(stream::FindComponent(&form, u"LA_Helper"), nullptr);
    // Without an object name a widget is not listed as a component, even as a direct child of the
    // form.
    auto* unnamed = new QLabel(&form);
    EXPECT_FALSE(stream::Components(&form).contains(unnamed));

    // What lies inside a window parented to the form belongs to that window.
    auto* dialog = new QDialog(&form);
    dialog->setObjectName(QStringLiteral("DL_Sub"));
    auto* inner = new QLabel(dialog);
    inner->setObjectName(QStringLiteral("LA_Inner"));
    EXPECT_NE(stream::FindComponent(&form, u"DL_Sub"), nullptr);
    EXPECT_EQ(stream::FindComponent(&form, u"LA_Inner"), nullptr);
}

TEST_F(PropertyModelTest, CollectionKeepsItsItemsInOrder)
{
    TestColumns columns;
    QSignalSpy spy(&columns, &stream::Collection::itemsChanged);
    for (const char* name : {"A", "B", "C"})
        qobject_cast<TestColumn*>(columns.add())->setFieldname(QString::fromLatin1(name));
    // Reads the items afresh on each call, so one string shows both membership and order after
    // every change.
    auto fieldnames = [&] {
        QStringList names;
        for (QObject* item : columns.items())
            names.append(qobject_cast<TestColumn*>(item)->Fieldname());
        return names.join(u',');
    };
    EXPECT_EQ(fieldnames(), QStringLiteral("A,B,C"));
    // The item taken from index 0 ends up at index 2 of the resulting list, and the two others
    // move forward.
    columns.move(0, 2);
    EXPECT_EQ(fieldnames(), QStringLiteral("B,C,A"));
    // insert returns the new item, already standing at index 1, so it can be named in the same
    // statement.
    qobject_cast<TestColumn*>(columns.insert(1))->setFieldname(QStringLiteral("X"));
    EXPECT_EQ(fieldnames(), QStringLiteral("B,X,C,A"));
    delete columns.item(0); // deleted from outside: it leaves the list
    EXPECT_EQ(fieldnames(), QStringLiteral("X,C,A"));
    columns.removeAt(1);
    EXPECT_EQ(fieldnames(), QStringLiteral("X,A"));
    // Two items are left, so index 5 is out of range and gives null.
    EXPECT_EQ(columns.item(5), nullptr);
    // By now three adds, a move, an insert, an outside delete and a removeAt have run. The check
    // is a lower bound and does not fix the exact number of signals.
    EXPECT_GE(spy.count(), 6);

    TestColumns copy;
    // assign gives the copy items of its own: clearing the source below leaves its count at 2.
    copy.assign(columns);
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(qobject_cast<TestColumn*>(copy.item(1))->Fieldname(), QStringLiteral("A"));
    columns.clear();
    EXPECT_EQ(columns.count(), 0);
    EXPECT_EQ(copy.count(), 2);
}
