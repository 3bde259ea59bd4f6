// The language file reader on arbitrary bytes, applied to a small form of
// buttons, labels, a memo, a list, tabs and a grid with columns: loaded as the
// form's language file, merged with the form's texts and saved again; the form
// stays whole.

#include "fuzz/FormFuzzSupport.h"

#include "basis/Exceptions.h"
#include "forms/sGrid.h"
#include "forms/sGridColumns.h"
#include "forms/sProper.h"
#include "platform/stream/ComponentStream.h"
#include "platform/stream/Components.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cstdint>
#include <memory>

namespace {

template <class Widget>
Widget* named(QWidget* parent, const char* name)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

std::unique_ptr<QDialog> smallForm()
{
    auto form = std::make_unique<QDialog>();
    form->setObjectName(QStringLiteral("FuzzForm"));
    form->setWindowTitle(QStringLiteral("Selektion"));
    form->resize(400, 300);
    named<QPushButton>(form.get(), "BT_OK")->setText(QStringLiteral("OK"));
    named<QLabel>(form.get(), "LA_Name")->setText(QStringLiteral("Name:"));
    named<QLineEdit>(form.get(), "ED_Name")->setToolTip(QStringLiteral("Der Name"));
    named<QPlainTextEdit>(form.get(), "ME_Notiz")->setPlainText(QStringLiteral("a\nb"));
    named<QComboBox>(form.get(), "CB_Art")->addItems({QStringLiteral("Kunde"), QStringLiteral("Lieferant")});
    auto* tabs = named<QTabWidget>(form.get(), "PC_1");
    tabs->addTab(named<QWidget>(tabs, "TS_1"), QStringLiteral("Allgemein"));
    tabs->addTab(named<QWidget>(tabs, "TS_2"), QStringLiteral("Adresse"));
    auto* grid = named<TsGrid>(form.get(), "GR_1");
    for (const char* field : {"KUNDENNR", "NAME"}) {
        auto* column = qobject_cast<TsGridColumn*>(grid->Columns()->add());
        column->SetFieldName(QString::fromLatin1(field));
        column->Title()->SetCaption(QString::fromLatin1(field).toLower());
    }
    return form;
}

// The form can still be walked and written: every component, every property.
void useForm(QDialog& form)
{
    for (QObject* component : stream::Components(&form)) {
        if (auto* widget = qobject_cast<QWidget*>(component))
            (void)widget->sizeHint();
    }
    (void)stream::WriteComponent(&form);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFormFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString file = WriteFuzzFile(QStringLiteral("Sprachen/FuzzForm.DEU.txt"), data, size);
    {
        FuzzAnswers answers(true);
        auto form = smallForm();
        QStringList layoutTexts;
        try {
            LoadFormLanguage(form.get(), layoutTexts, QString(), QStringLiteral("FuzzForm"));
        } catch (const Exception&) {
            // A file that cannot be read is reported to the form's loading.
        }
        useForm(*form);
        try {
            QStringList existing = ReadLanguageFile(file);
            QStringList collected;
            CollectFormTexts(form.get(), collected);
            MergeTexts(existing, collected);
            SaveFormLanguage(form.get(), layoutTexts, file, false, true);
            SaveFormLanguage(form.get(), layoutTexts, file + QStringLiteral(".neu"), false, false);
        } catch (const Exception&) {
        }
        useForm(*form);
    }
    SettleEvents();
    return 0;
}
