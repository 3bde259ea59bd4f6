// The component text stream on arbitrary text, as the mask file of a form on
// the offscreen platform: read with every problem stepped over (and once more
// failing at the first), zoomed, written back and the written text read into a
// second form, which must take it without a question.

#include "fuzz/FormFuzzSupport.h"

#include "forms/sForm.h"
#include "platform/stream/ComponentStream.h"
#include "platform/stream/Components.h"

#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class TFuzzForm : public TsForm {
public:
    explicit TFuzzForm(QWidget* owner = nullptr) : TsForm(owner) {}
};

// The form is usable: every component can be reached by its name and laid out.
void useForm(TsForm& form)
{
    for (QObject* component : stream::Components(&form)) {
        if (!component->objectName().isEmpty() && !stream::FindComponent(&form, component->objectName()))
            std::abort();
        if (auto* widget = qobject_cast<QWidget*>(component))
            (void)widget->sizeHint();
    }
    form.ScaleForm(100, 150);
}

void readWritten(const QString& text)
{
    FuzzAnswers answers(true);
    auto copy = TsForm::Create<TFuzzForm>(nullptr);
    TsReader reader(copy.get());
    QString failure;
    try {
        reader.read(text);
    } catch (const Exception& error) {
        failure = error.message();
    }
    // What the writer wrote reads back without a question.
    if (!failure.isEmpty() || answers.count != 0) {
        std::fprintf(stderr, "written mask does not read back (%d questions): %s\n%s\n", answers.count,
                     qPrintable(failure), qPrintable(text));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFormFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzFile(QStringLiteral("Masken/FUZZ.txt"), data, size);
    QString written;
    {
        FuzzAnswers answers(true);
        auto form = TsForm::CreateFromMask<TFuzzForm>(nullptr, path);
        useForm(*form);
        written = stream::WriteComponent(form.get());
    }
    SettleEvents();
    readWritten(written);
    SettleEvents();
    {
        FuzzAnswers answers(false);
        auto form = TsForm::CreateFromMask<TFuzzForm>(nullptr, path);
        useForm(*form);
    }
    SettleEvents();
    return 0;
}
