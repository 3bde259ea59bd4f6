// Collecting the texts of a form and setting values by property path.

#include "forms/sProper.h"

#include "basis/Codec.h"
#include "platform/stream/Components.h"
#include "platform/stream/Property.h"
#include "tests/forms/proper/ProperTestClasses.h"
#include "tests/support/StreamTestForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks how texts are collected from a form, how a value is set through a property path, and how
// language lines are merged, escaped and taken apart. The fixture registers the test classes
// before each test, and addExtras widens the standard form with objects that exercise the special
// rules. The path cases run through one parameterised test, which compares the returned success
// and then inspects the form, so a refused value must also leave the old state in place. The
// remaining tests cover the change event during translating and the text functions without a form.
class ProperTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestClasses(); }

    // The test form with a collection whose items have no Fieldname and a few extras.
    static void addExtras(TestForm& form)
    {
        // The form must already hold GR_1, because the result of the lookup is used directly.
        auto* grid = qobject_cast<TestGrid*>(stream::FindComponent(&form, u"GR_1"));
        // Tab items have no Fieldname, so their paths carry the position: these two become Tabs[0]
        // and Tabs[1].
        qobject_cast<TestTab*>(grid->Tabs()->add())->setText(QStringLiteral("Erste"));
        qobject_cast<TestTab*>(grid->Tabs()->add())->setText(QStringLiteral("Zweite"));
        auto* status = new TStatusBar(&form);
        status->setObjectName(QStringLiteral("SB_Status"));
        status->setSimpleText(QStringLiteral("Bereit"));
        // A subclass of TStatusBar with its own SimpleText. The entry for SimpleText goes by the
        // exact class, so this text must not be collected, while the Caption of the same object
        // is.
        auto* other = new TOtherBar(&form);
        other->setObjectName(QStringLiteral("SB_Other"));
        other->setSimpleText(QStringLiteral("nicht"));
        // Brings two inner objects: the caption of Options is collected, that of Source is not,
        // because the class of the object behind it is excluded.
        auto* holder = new THolder(&form);
        holder->setObjectName(QStringLiteral("HO_1"));
    }
};

// Builds a line as collecting produces it: the translation field is there but empty.
QString line(const QString& path, const QString& text)
{
    return MakeLanguageLine(path, text, QString());
}

// Gives null both when no component has the name and when it has another type, as qobject_cast
// does.
template <class T>
T* find(QObject* root, const char* name)
{
    return qobject_cast<T*>(stream::FindComponent(root, QString::fromLatin1(name)));
}

} // namespace

TEST_F(ProperTest, FormTextsAreCollectedUnderTheirPaths)
{
    TestForm form;
    addExtras(form);
    QStringList list;
    CollectFormTexts(&form, list);

    // As bytes: path, A6, text, A6, FF.
    EXPECT_EQ(StringToAnsi(list.first()), QByteArray("Caption\xA6Selektion\xA6\xFF"));
    // Columns appear under their Fieldname and tabs under their index. Line breaks inside a text
    // are written as a backslash and n, so a memo or a list still takes a single line.
    const QStringList expected = {
        line("Caption", "Selektion"),
        line("BT_OK.Caption", "OK"),
        line("BT_OK.Hint", "Übernehmen"),
        line("BT_Cancel.Caption", "Abbrechen"),
        line("LA_Name.Caption", "Name:"),
        line("ED_Name.text", "Müller"),
        line("ME_Notiz.Lines.Text", "a\\nb"),
        line("CB_Art.Items.Text", "Kunde\\nLieferant\\nIt's"),
        line("LA_Hidden.Caption", "versteckt"),
        line("TS_Allgemein.Caption", "Allgemein"),
        line("TS_Extras.Caption", "Extras"),
        line("CK_Aktiv.Caption", "Aktiv"),
        line("GR_1.Columns[KUNDENNR].Title.Caption", "Kunde"),
        line("GR_1.Columns[NAME].Title.Caption", "Name"),
        line("GR_1.Tabs[0].Text", "Erste"),
        line("GR_1.Tabs[1].Text", "Zweite"),
        line("SB_Status.SimpleText", "Bereit"), // class entry: TStatusBar only
        line("SB_Status.Caption", "#42"),       // a character as its code
        line("SB_Other.Caption", "#42"),
        line("HO_1.Options.Caption", "Optionen"),
    };
    // The two loops compare in both directions: this one finds missing lines, the next one finds
    // surplus lines.
    for (const QString& wanted : expected)
        EXPECT_TRUE(list.contains(wanted)) << wanted.toStdString();
    for (const QString& collected : list) {
        const QString path = LinePath(collected);
        EXPECT_TRUE(expected.contains(collected)) << "unexpected " << collected.toStdString();
        EXPECT_FALSE(path.contains(QLatin1String("FocusControl"))) << "an owned component is collected on its own";
    }
    // The loops alone would accept a line collected twice, and the size check catches that.
    EXPECT_EQ(list.size(), expected.size());
}

TEST_F(ProperTest, EmptyCollectionsAndBlankListsGiveNoLines)
{
    // The final check wants an empty list, so this form must give no line of its own, not even a
    // caption.
    TestForm form(false);
    auto* grid = new TestGrid(&form);
    grid->setObjectName(QStringLiteral("GR_1"));
    auto* memo = new QPlainTextEdit(&form);
    memo->setObjectName(QStringLiteral("ME_1"));
    // Spaces and a line break alone count as no text, although the string is not empty.
    memo->setPlainText(QStringLiteral("  \n "));
    QStringList list;
    CollectFormTexts(&form, list);
    EXPECT_TRUE(list.isEmpty()) << list.join(u'|').toStdString();
}

// One row of the table below: a call to SetPropertyPath and what must be true afterwards.
struct PathCase {
    // Becomes the last part of the test name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* label;
    const char* path;
    QVariant value;
    // With false the call changes nothing here: BT_OK.Caption keeps its text and the result is
    // false, while the same kind of call with true succeeds.
    bool force;
    // The expected return value, not an input.
    bool set;
    // Runs on the form after the call. Where set is false it checks that the former value is still
    // there.
    std::function<bool(TestForm&)> holds;
};

// Joins the parameter to the fixture, so the classes are registered for the table cases as well.
class SetPathTest : public ProperTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SetPathTest, SetsWhatThePathNames)
{
    TestForm form;
    addExtras(form);
    const PathCase& c = GetParam();
    // Each case gets a fresh form, so the order of the table has no influence and a changed event
    // or text does not reach the next case.
    EXPECT_EQ(SetPropertyPath(&form, QString::fromLatin1(c.path), c.value, c.force), c.set);
    EXPECT_TRUE(c.holds(form));
}

TestGrid* grid(TestForm& form) { return find<TestGrid>(&form, "GR_1"); }
// The index is the position in the collection: 0 is the KUNDENNR column and 1 the NAME column.
TestColumn* column(TestForm& form, int i) { return qobject_cast<TestColumn*>(grid(form)->Columns()->item(i)); }

// Names match without regard to case, as bt_ok, kundennr and partiallychecked show. The value
// arrives as text and is converted to the kind of the property. In a colour number the blue byte
// stands highest, so $00FF0000 gives blue. A set skips names it does not know and still succeeds,
// whereas an unknown enumeration name is refused. A character takes the first letter of a longer
// text, a code such as #42, or a blank for empty text.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SetPathTest,
    ::testing::Values(
        PathCase{"root_caption", "Caption", QStringLiteral("Auswahl"), true, true,
                 [](TestForm& f) { return f.windowTitle() == QStringLiteral("Auswahl"); }},
        PathCase{"owned_component", "bt_ok.caption", QStringLiteral("Okay"), true, true,
                 [](TestForm& f) { return find<QPushButton>(&f, "BT_OK")->text() == QStringLiteral("Okay"); }},
        PathCase{"without_force_nothing", "BT_OK.Caption", QStringLiteral("Okay"), false, false,
                 [](TestForm& f) { return find<QPushButton>(&f, "BT_OK")->text() == QStringLiteral("OK"); }},
        PathCase{"escapes", "LA_Name.Caption", QStringLiteral("a\\nb\\tc\\xd"), true, true,
                 [](TestForm& f) {
                     // A backslash with x stands for the character U+00A6 and does not start a hex
                     // number, so the d after it stays a letter. The line break comes out as CR
                     // LF.
                     return find<QLabel>(&f, "LA_Name")->text() == QStringLiteral("a\r\nb\tc\u00A6d");
                 }},
        PathCase{"nested_owner", "TS_Extras.CK_Aktiv.Caption", QStringLiteral("An"), true, true,
                 [](TestForm& f) { return find<QCheckBox>(&f, "CK_Aktiv")->text() == QStringLiteral("An"); }},
        PathCase{"tab_page", "TS_Allgemein.Caption", QStringLiteral("General"), true, true,
                 [](TestForm& f) { return find<QTabWidget>(&f, "PC_Seiten")->tabText(0) == QStringLiteral("General"); }},
        PathCase{"item_by_fieldname", "GR_1.Columns[kundennr].Title.Caption", QStringLiteral("Kd."), true, true,
                 [](TestForm& f) { return column(f, 0)->Title()->Caption() == QStringLiteral("Kd."); }},
        PathCase{"item_by_index", "GR_1.Columns[1].Width", QStringLiteral("90"), true, true,
                 [](TestForm& f) { return column(f, 1)->Width() == 90; }},
        PathCase{"item_missing", "GR_1.Columns[9].Width", QStringLiteral("90"), true, false,
                 [](TestForm& f) { return column(f, 1)->Width() == 64; }},
        PathCase{"item_without_fieldname", "GR_1.Tabs[1].Text", QStringLiteral("Second"), true, true,
                 [](TestForm& f) {
                     // Index 1 is the second tab added by addExtras, which read Zweite before.
                     return qobject_cast<TestTab*>(grid(f)->Tabs()->item(1))->Text() == QStringLiteral("Second");
                 }},
        PathCase{"lines_text", "ME_Notiz.Lines.Text", QStringLiteral("x\\ny"), true, true,
                 [](TestForm& f) { return find<QPlainTextEdit>(&f, "ME_Notiz")->toPlainText() == QStringLiteral("x\ny"); }},
        PathCase{"comma_text", "CB_Art.Items.CommaText", QStringLiteral("\"a b\",c,\"d\"\"e\""), true, true,
                 [](TestForm& f) {
                     // Quotes keep the blank inside the first item, and a doubled quote within
                     // quotes gives one. The text therefore splits into three items: a b, then c,
                     // then d"e.
                     auto* combo = find<QComboBox>(&f, "CB_Art");
                     return combo->count() == 3 && combo->itemText(0) == QStringLiteral("a b")
                            && combo->itemText(2) == QStringLiteral("d\"e");
                 }},
        PathCase{"unknown_path", "XX_1.Caption", QStringLiteral("x"), true, false,
                 [](TestForm& f) { return f.windowTitle() == QStringLiteral("Selektion"); }},
        PathCase{"more_path_after_value", "BT_OK.Caption.Text", QStringLiteral("x"), true, false,
                 [](TestForm& f) { return find<QPushButton>(&f, "BT_OK")->text() == QStringLiteral("OK"); }},
        PathCase{"colour_name", "GR_1.Color", QStringLiteral("clRed"), true, true,
                 [](TestForm& f) { return grid(f)->Color() == QColor(Qt::red); }},
        PathCase{"colour_number", "GR_1.Color", QStringLiteral("$00FF0000"), true, true,
                 [](TestForm& f) { return grid(f)->Color() == QColor(Qt::blue); }},
        PathCase{"cursor_name", "BT_OK.cursor", QStringLiteral("crHourGlass"), true, true,
                 [](TestForm& f) { return find<QPushButton>(&f, "BT_OK")->cursor().shape() == Qt::WaitCursor; }},
        PathCase{"integer", "GR_1.Zoom", QStringLiteral("125"), true, true,
                 [](TestForm& f) { return grid(f)->Zoom() == 125; }},
        PathCase{"integer_not_a_number", "GR_1.Zoom", QStringLiteral("viel"), true, false,
                 [](TestForm& f) { return grid(f)->Zoom() == 100; }},
        PathCase{"char_code", "GR_1.PasswordChar", QStringLiteral("#42"), true, true,
                 [](TestForm& f) { return grid(f)->PasswordChar() == u'*'; }},
        PathCase{"char_text", "GR_1.PasswordChar", QStringLiteral("xy"), true, true,
                 [](TestForm& f) { return grid(f)->PasswordChar() == u'x'; }},
        PathCase{"char_empty", "GR_1.PasswordChar", QString(), true, true,
                 [](TestForm& f) { return grid(f)->PasswordChar() == u' '; }},
        PathCase{"enumeration", "GR_1.State", QStringLiteral("partiallychecked"), true, true,
                 [](TestForm& f) { return grid(f)->State() == Qt::PartiallyChecked; }},
        PathCase{"enumeration_unknown", "GR_1.State", QStringLiteral("Halb"), true, false,
                 [](TestForm& f) { return grid(f)->State() == Qt::Unchecked; }},
        PathCase{"boolean", "BT_OK.Visible", QStringLiteral("False"), true, true,
                 [](TestForm& f) { return find<QPushButton>(&f, "BT_OK")->isHidden(); }},
        PathCase{"float_locale", "GR_1.Factor", QStringLiteral("1,5"), true, true,
                 [](TestForm& f) { return grid(f)->Factor() == 1.5; }},
        PathCase{"float_point", "GR_1.Factor", QStringLiteral("2.25"), true, true,
                 [](TestForm& f) { return grid(f)->Factor() == 2.25; }},
        PathCase{"float_not_a_number", "GR_1.Factor", QStringLiteral("x"), true, false,
                 [](TestForm& f) { return grid(f)->Factor() == 1.0; }},
        PathCase{"set", "GR_1.Alignment", QStringLiteral("[AlignRight, AlignBottom, Unbekannt]"), true, true,
                 [](TestForm& f) { return grid(f)->Alignment() == (Qt::AlignRight | Qt::AlignBottom); }},
        PathCase{"object_none", "GR_1.FocusControl", QString(), true, true,
                 [](TestForm& f) { return grid(f)->FocusControl() == nullptr; }},
        PathCase{"object_value_changes_nothing", "GR_1.FocusControl", QStringLiteral("BT_OK"), true, false,
                 [](TestForm& f) { return grid(f)->FocusControl() == find<QLineEdit>(&f, "ED_Name"); }},
        PathCase{"event_attach", "GR_1.OnChange", QStringLiteral("BT_OKClick"), true, true,
                 [](TestForm& f) {
                     // The value names a method of the form. Emitting the signal must run it once,
                     // which shows that the event was really connected.
                     emit grid(f)->changed();
                     return f.okClicks == 1;
                 }},
        PathCase{"event_detach", "BT_OK.OnClick", QString(), true, true,
                 [](TestForm& f) {
                     // An empty value disconnects the handler the form came with, so the click is
                     // no longer counted.
                     find<QPushButton>(&f, "BT_OK")->click();
                     return f.okClicks == 0;
                 }},
        PathCase{"event_missing_method", "BT_OK.OnClick", QStringLiteral("Fehlt"), true, false,
                 [](TestForm& f) {
                     // A name the form has no method for is refused and the former handler stays
                     // connected, so the click still counts once.
                     find<QPushButton>(&f, "BT_OK")->click();
                     return f.okClicks == 1;
                 }},
        PathCase{"variant", "GR_1.Tag", QStringLiteral("frei"), true, true,
                 [](TestForm& f) { return grid(f)->Tag() == QVariant(QStringLiteral("frei")); }},
        PathCase{"other_kind_stops", "BT_OK.geometry", QStringLiteral("(0, 0, 1, 1)"), true, false,
                 [](TestForm& f) { return find<QPushButton>(&f, "BT_OK")->width() == 75; }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ProperTest, TranslatingADataAwareEditFiresNoChange)
{
    TestForm form(false);
    auto* edit = new TsEdit(&form);
    edit->setObjectName(QStringLiteral("ED_1"));
    // Without this binding the zero expected below would prove nothing.
    ASSERT_TRUE(stream::BindEvent(edit, u"OnChange", &form, QStringLiteral("ED_NameChange")));
    // The setter of TsEdit emits changed on every call, so a count of zero means that the event
    // was detached while the value was set.
    EXPECT_TRUE(SetPropertyPath(&form, QStringLiteral("ED_1.Text"), QStringLiteral("neu"), true));
    EXPECT_EQ(edit->Text(), QStringLiteral("neu"));
    EXPECT_EQ(form.changes, 0);
    edit->setText(QStringLiteral("danach"));
    EXPECT_EQ(form.changes, 1); // the event is attached again
}

TEST_F(ProperTest, MergeUpdatesKnownPathsAndKeepsTheRest)
{
    const QString A6 = QString(FieldMark);
    auto l = [](const char* path, const char* layout, const char* translation) {
        return MakeLanguageLine(QString::fromUtf8(path), QString::fromUtf8(layout), QString::fromUtf8(translation));
    };
    // The same path occurs twice in different case, to show that one collected line updates both.
    QStringList existing = {l("BT_OK.Caption", "OK", "Okay"), l("Old.Caption", "Alt", "Old"),
                            l("LA_1.Caption", "Name", "Name"), l("bt_ok.caption", "OK", "Fine")};
    // The first line brings a new layout text without a translation, the second a translation, and
    // the third a path not yet known.
    const QStringList collected = {l("BT_OK.Caption", "OK!", ""), l("LA_1.Caption", "Name", "Label"),
                                   l("LA_New.Caption", "Neu", "")};
    MergeTexts(existing, collected);
    // The layout text is taken over, but an empty translation does not erase the old one: OK
    // becomes OK! while Okay and Fine stay. A filled translation replaces the old one, so Name
    // becomes Label. Unmatched old lines keep their place, and new paths go to the end.
    const QStringList expected = {l("BT_OK.Caption", "OK!", "Okay"), l("Old.Caption", "Alt", "Old"),
                                  l("LA_1.Caption", "Name", "Label"), l("bt_ok.caption", "OK!", "Fine"),
                                  l("LA_New.Caption", "Neu", "")};
    EXPECT_EQ(existing, expected);
}

TEST_F(ProperTest, LineFieldsAndEscapes)
{
    // Holds a CR LF and a lone LF. Both are escaped alike, so the way back gives CR LF for both
    // and the lone LF is not restored.
    const QString text = QStringLiteral("a\r\nb\nc\td\u00A6e");
    const QString escaped = EscapeLanguageText(text);
    EXPECT_EQ(escaped, QStringLiteral("a\\nb\\nc\\td\\xe"));
    EXPECT_EQ(UnescapeLanguageText(escaped), QStringLiteral("a\r\nb\r\nc\td\u00A6e"));
    // Text behind the end mark must not leak into any of the three fields.
    const QString full = MakeLanguageLine(QStringLiteral("P.Caption"), QStringLiteral("OK"), QStringLiteral("Okay"))
                         + QStringLiteral("Rest");
    EXPECT_EQ(LinePath(full), QStringLiteral("P.Caption"));
    EXPECT_EQ(LineLayoutText(full), QStringLiteral("OK"));
    EXPECT_EQ(LineTranslation(full), QStringLiteral("Okay"));
    // A line without marks has a path and no translation, and asking for one gives an empty
    // string.
    EXPECT_EQ(LineTranslation(QStringLiteral("P.Caption")), QString());
    // Works without an object, in which case the property name decides, again without regard to
    // case.
    EXPECT_TRUE(IsTranslatable(nullptr, QStringLiteral("caption")));
    EXPECT_FALSE(IsTranslatable(nullptr, QStringLiteral("Filter")));
}
