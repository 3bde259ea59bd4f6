/*
 * Tells the component stream how to treat the standard Qt widgets. Traits attached to a class's
 * meta object give it extra properties, renamed ones, events, hidden properties and rules for its
 * children; the class list then registers the concrete types. The accessors are plain functions
 * and lambdas that take a QObject and cast it to the class they were attached to, so they depend
 * on being called with such an object. RegisterStandardClasses runs all the groups, and does so
 * once per process.
 */
#include "platform/stream/widgets/StandardClasses.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>

namespace stream {

namespace {

// Gives null for an object of another class. Most callers dereference the result at once, so an
// accessor must be attached to the class it casts to, or to a subclass.
template <class W>
W* as(QObject* object) { return qobject_cast<W*>(object); }
template <class W>
const W* as(const QObject* object) { return qobject_cast<const W*>(object); }

// The tab widget a page belongs to (pages live in the tab widget's internal stack).
QTabWidget* tabWidgetOfPage(const QWidget* page, int& index)
{
    // A page's parent is the internal stack and its grandparent the tab widget. The grandparent
    // alone proves nothing: a button inside a corner widget has the tab widget there too, but
    // indexOf gives -1 for it.
    QWidget* stack = page->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(const_cast<QWidget*>(page)) : -1;
    // Whenever the result is null, index is -1; otherwise it is a valid tab index.
    return index >= 0 ? tabs : nullptr;
}

// A tab page shows its caption on the tab, so the tab's text is used there and the window title
// elsewhere.
QVariant widgetCaption(const QObject* object)
{
    const auto* widget = as<QWidget>(object);
    int index = -1;
    if (QTabWidget* tabs = tabWidgetOfPage(widget, index))
        return tabs->tabText(index);
    return widget->windowTitle();
}

// The page must already be in its tab widget when this runs. Before that the text would go to the
// window title and the tab would stay blank.
bool setWidgetCaption(QObject* object, const QVariant& value)
{
    auto* widget = as<QWidget>(object);
    int index = -1;
    if (QTabWidget* tabs = tabWidgetOfPage(widget, index))
        tabs->setTabText(index, value.toString());
    else
        widget->setWindowTitle(value.toString());
    return true;
}

// Shown unless hidden on purpose: a child of a form that is not on screen yet is
// not visible, but it will be once the form is.
QVariant widgetVisible(const QObject* object)
{
    const auto* widget = as<QWidget>(object);
    // Qt marks a new widget as hidden from the start, so that attribute alone does not show
    // intent. A new label has no explicit mark and reads as true; after hide() both are set and it
    // reads as false; after show() the hidden mark is gone and it reads as true.
    return !(widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->testAttribute(Qt::WA_WState_Hidden));
}

bool setWidgetVisible(QObject* object, const QVariant& value)
{
    auto* widget = as<QWidget>(object);
    // A form that was never shown already reads as true, so writing true leaves it alone. Calling
    // setVisible regardless would put it on screen at once.
    if (value.toBool() != widgetVisible(object).toBool())
        widget->setVisible(value.toBool());
    return true;
}

// Enabled unless disabled itself: a control on a disabled panel comes back to life with the panel.
QVariant widgetEnabled(const QObject* object) { return !as<QWidget>(object)->testAttribute(Qt::WA_ForceDisabled); }

bool setWidgetEnabled(QObject* object, const QVariant& value)
{
    // setEnabled also sets or clears the attribute widgetEnabled reads, so the value reads back
    // the same even while a parent is disabled.
    as<QWidget>(object)->setEnabled(value.toBool());
    return true;
}

// Pages of a stack (and of a tab widget) get their size and visibility from it.
bool isStackPage(const QObject* object)
{
    // Covers tab pages without a case of their own, because the tab widget keeps them in a
    // QStackedWidget. A top-level widget has no parent and is not a page.
    const QWidget* parent = as<QWidget>(object)->parentWidget();
    return parent && qobject_cast<const QStackedWidget*>(parent);
}

// Fields not passed here keep their defaults; a caller that needs another, as Sizes does with
// afterChildren, sets it on the result.
ExtraProperty extra(const QString& name, QMetaType type, std::function<QVariant(const QObject*)> read,
                    std::function<bool(QObject*, const QVariant&)> write)
{
    ExtraProperty property;
    property.name = name;
    property.type = type;
    property.read = std::move(read);
    property.write = std::move(write);
    return property;
}

QStringList linesOf(const QString& text)
{
    // Splitting an empty text would give a list with one empty string, so an empty memo would seem
    // to have a line. A text of "a" plus a line break still gives two entries, "a" and an empty
    // one.
    if (text.isEmpty())
        return {};
    return text.split(u'\n');
}

// A memo's plain text as the list of its lines.
template <class Memo>
ExtraProperty linesProperty()
{
    // A template because QTextEdit and QPlainTextEdit share these two methods by name only, not
    // through a common base that declares them.
    return extra(
        QStringLiteral("Lines"), QMetaType::fromType<QStringList>(),
        [](const QObject* o) { return linesOf(as<Memo>(o)->toPlainText()); },
        [](QObject* o, const QVariant& v) {
            as<Memo>(o)->setPlainText(v.toStringList().join(u'\n'));
            return true;
        });
}

void registerWidget()
{
    // Qt's visible, enabled and windowTitle are hidden because the added properties cover the same
    // state by other rules: Qt's visible, for one, is false for a whole form not yet shown. Font
    // and cursor are stored only if set on the widget itself, so inherited ones keep following the
    // parent.
    Traits(QWidget::staticMetaObject)
        .add(extra(QStringLiteral("Caption"), QMetaType::fromType<QString>(), widgetCaption, setWidgetCaption))
        .alias(QStringLiteral("Hint"), "toolTip")
        .add(extra(QStringLiteral("Visible"), QMetaType::fromType<bool>(), widgetVisible, setWidgetVisible))
        .add(extra(QStringLiteral("Enabled"), QMetaType::fromType<bool>(), widgetEnabled, setWidgetEnabled))
        .hide({QStringLiteral("visible"), QStringLiteral("enabled"), QStringLiteral("windowTitle"),
               QStringLiteral("palette"), QStringLiteral("locale"), QStringLiteral("updatesEnabled"),
               QStringLiteral("windowIcon"), QStringLiteral("windowIconText"), QStringLiteral("windowModified"),
               QStringLiteral("windowFilePath")})
        .storedIf(QStringLiteral("geometry"), [](const QObject* o) { return !isStackPage(o); })
        .storedIf(QStringLiteral("Visible"), [](const QObject* o) { return !isStackPage(o); })
        .storedIf(QStringLiteral("font"), [](const QObject* o) { return as<QWidget>(o)->testAttribute(Qt::WA_SetFont); })
        .storedIf(QStringLiteral("cursor"),
                  [](const QObject* o) { return as<QWidget>(o)->testAttribute(Qt::WA_SetCursor); });
    Traits(QFrame::staticMetaObject).hide({QStringLiteral("frameRect")});
}

void registerTextControls()
{
    // On these controls Caption means the text on their face, not the window title it stands for
    // on a plain widget.
    Traits(QLabel::staticMetaObject).alias(QStringLiteral("Caption"), "text");
    Traits(QAbstractButton::staticMetaObject)
        .alias(QStringLiteral("Caption"), "text")
        .event(QStringLiteral("OnClick"), "clicked()");
    Traits(QGroupBox::staticMetaObject)
        .alias(QStringLiteral("Caption"), "title")
        .event(QStringLiteral("OnClick"), "clicked()");
    // Event signatures have to match the Qt signal with its parameter types: a line edit's
    // textChanged carries a QString, a memo's has no parameter.
    Traits(QLineEdit::staticMetaObject)
        .hide({QStringLiteral("modified"), QStringLiteral("cursorPosition")})
        .event(QStringLiteral("OnChange"), "textChanged(QString)");

    // The hidden properties are further views of the same document, which would compete with
    // Lines. Lines carries plain text, so formatting is not part of it.
    Traits(QTextEdit::staticMetaObject)
        .add(linesProperty<QTextEdit>())
        .hide({QStringLiteral("html"), QStringLiteral("markdown"), QStringLiteral("plainText")})
        .event(QStringLiteral("OnChange"), "textChanged()");
    Traits(QPlainTextEdit::staticMetaObject)
        .add(linesProperty<QPlainTextEdit>())
        .hide({QStringLiteral("plainText")})
        .event(QStringLiteral("OnChange"), "textChanged()");
}

void registerLists()
{
    Traits(QComboBox::staticMetaObject)
        .add(extra(QStringLiteral("Items"), QMetaType::fromType<QStringList>(),
                   [](const QObject* o) {
                       const auto* combo = as<QComboBox>(o);
                       QStringList items;
                       for (int i = 0; i < combo->count(); ++i)
                           items.append(combo->itemText(i));
                       return QVariant(items);
                   },
                   [](QObject* o, const QVariant& v) {
                       auto* combo = as<QComboBox>(o);
                       const QStringList items = v.toStringList();
                       // Same number of items: only the texts change, the choice stays.
                       if (combo->count() == items.size()) {
                           // With A, B, C and index 2 chosen, writing X, Y, Z leaves index 2, now
                           // showing Z. Icons and user data of the items stay too.
                           for (int i = 0; i < combo->count(); ++i)
                               combo->setItemText(i, items[i]);
                       } else {
                           // With another number of items the old ones go, along with their icons,
                           // user data and the choice made among them.
                           combo->clear();
                           combo->addItems(items);
                       }
                       return true;
                   }))
        .event(QStringLiteral("OnChange"), "currentIndexChanged(int)");
    Traits(QListWidget::staticMetaObject)
        .add(extra(QStringLiteral("Items"), QMetaType::fromType<QStringList>(),
                   [](const QObject* o) {
                       const auto* list = as<QListWidget>(o);
                       QStringList items;
                       for (int i = 0; i < list->count(); ++i)
                           items.append(list->item(i)->text());
                       return QVariant(items);
                   },
                   [](QObject* o, const QVariant& v) {
                       auto* list = as<QListWidget>(o);
                       const QStringList items = v.toStringList();
                       // Same rule as for the combo box: with an equal count the item objects
                       // stay, and with them selection and icons. Otherwise clear() deletes them,
                       // so pointers to them held elsewhere become invalid.
                       if (list->count() == items.size()) {
                           for (int i = 0; i < list->count(); ++i)
                               list->item(i)->setText(items[i]);
                       } else {
                           list->clear();
                           list->addItems(items);
                       }
                       return true;
                   }))
        .event(QStringLiteral("OnClick"), "itemClicked(QListWidgetItem*)")
        .event(QStringLiteral("OnDblClick"), "itemDoubleClicked(QListWidgetItem*)");
}

// Works for the containers that offer count() and widget(i). The pages come in index order, which
// a stored currentIndex or list of sizes relies on.
template <class Container>
QList<QObject*> pagesOf(const QObject* object)
{
    const auto* container = as<Container>(object);
    QList<QObject*> pages;
    for (int i = 0; i < container->count(); ++i)
        pages.append(container->widget(i));
    return pages;
}

void registerContainers()
{
    // currentIndex has to wait for the pages, since choosing index 2 in an empty tab widget has no
    // effect. A page is added with a blank tab text, which its Caption fills afterwards. Children
    // that are not widgets are ignored.
    Traits(QTabWidget::staticMetaObject)
        .children(pagesOf<QTabWidget>)
        .insertChild([](QObject* parent, QObject* child) {
            if (auto* page = as<QWidget>(child))
                as<QTabWidget>(parent)->addTab(page, QString());
        })
        .afterChildren(QStringLiteral("currentIndex"))
        .event(QStringLiteral("OnChange"), "currentChanged(int)");
    Traits(QStackedWidget::staticMetaObject)
        .children(pagesOf<QStackedWidget>)
        .insertChild([](QObject* parent, QObject* child) {
            if (auto* page = as<QWidget>(child))
                as<QStackedWidget>(parent)->addWidget(page);
        })
        .afterChildren(QStringLiteral("currentIndex"));
    ExtraProperty sizes = extra(
        QStringLiteral("Sizes"), QMetaType::fromType<QList<int>>(),
        [](const QObject* o) { return QVariant::fromValue(as<QSplitter>(o)->sizes()); },
        [](QObject* o, const QVariant& v) {
            as<QSplitter>(o)->setSizes(v.value<QList<int>>());
            return true;
        });
    // Sizes are matched to the splitter's widgets by position, so they can only be applied once
    // the widgets are in.
    sizes.afterChildren = true;
    Traits(QSplitter::staticMetaObject)
        .children(pagesOf<QSplitter>)
        .insertChild([](QObject* parent, QObject* child) {
            if (auto* widget = as<QWidget>(child))
                as<QSplitter>(parent)->addWidget(widget);
        })
        .add(std::move(sizes));
    // The content's parent is the viewport, not the scroll area, so it is asked for through
    // widget(). There is one at most: setWidget deletes the previous content, so inserting a
    // second child would destroy the first.
    Traits(QScrollArea::staticMetaObject)
        .children([](const QObject* o) {
            QList<QObject*> list;
            if (QWidget* content = as<QScrollArea>(o)->widget())
                list.append(content);
            return list;
        })
        .insertChild([](QObject* parent, QObject* child) {
            if (auto* widget = as<QWidget>(child))
                as<QScrollArea>(parent)->setWidget(widget);
        });
}

void registerEditors()
{
    // editingFinished comes from the common base, so it is attached there for number and date
    // editors alike. The change signals differ in their parameter and are attached class by class.
    Traits(QAbstractSpinBox::staticMetaObject).event(QStringLiteral("OnExit"), "editingFinished()");
    Traits(QSpinBox::staticMetaObject).event(QStringLiteral("OnChange"), "valueChanged(int)");
    Traits(QDoubleSpinBox::staticMetaObject).event(QStringLiteral("OnChange"), "valueChanged(double)");
    Traits(QDateTimeEdit::staticMetaObject).event(QStringLiteral("OnChange"), "dateTimeChanged(QDateTime)");
    Traits(QCalendarWidget::staticMetaObject)
        .event(QStringLiteral("OnChange"), "selectionChanged()")
        .event(QStringLiteral("OnDblClick"), "activated(QDate)");
}

// Abstract classes such as QAbstractButton carry traits above but cannot be created, so their
// concrete subclasses are listed instead. When the writer meets an unregistered subclass, it takes
// its defaults from the nearest registered ancestor.
void registerClasses()
{
    RegisterClass<QObject>();
    RegisterClass<QWidget>();
    RegisterClass<QDialog>();
    RegisterClass<QFrame>();
    RegisterClass<QLabel>();
    RegisterClass<QPushButton>();
    RegisterClass<QToolButton>();
    RegisterClass<QCheckBox>();
    RegisterClass<QRadioButton>();
    RegisterClass<QLineEdit>();
    RegisterClass<QTextEdit>();
    RegisterClass<QPlainTextEdit>();
    RegisterClass<QGroupBox>();
    RegisterClass<QComboBox>();
    RegisterClass<QListWidget>();
    RegisterClass<QSplitter>();
    RegisterClass<QTabWidget>();
    RegisterClass<QStackedWidget>();
    RegisterClass<QScrollArea>();
    RegisterClass<QSpinBox>();
    RegisterClass<QDoubleSpinBox>();
    RegisterClass<QDateEdit>();
    RegisterClass<QTimeEdit>();
    RegisterClass<QDateTimeEdit>();
    RegisterClass<QCalendarWidget>();
    RegisterClass<QProgressBar>();
    RegisterClass<QSlider>();
    RegisterClass<QTreeView>();
    RegisterClass<QTableView>();
    RegisterClass<QListView>();
}

} // namespace

void RegisterStandardClasses()
{
    // Repeated calls return here, so traits and events are not added twice. The flag is a plain
    // bool without locking, so calls should come from one thread.
    static bool done = false;
    if (done)
        return;
    done = true;
    registerWidget();
    registerTextControls();
    registerLists();
    registerContainers();
    registerEditors();
    registerClasses();
}

} // namespace stream
