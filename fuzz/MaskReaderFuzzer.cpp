// The component text stream on arbitrary text, as the mask file of a form on
// the offscreen platform: read with every problem stepped over (and once more
// failing at the first), zoomed, saved with its language file, and the saved
// mask read into a second form, which must take it without a question.

#include "fuzz/FormFuzzSupport.h"

#include "forms/sForm.h"
#include "platform/stream/ComponentStream.h"
#include "platform/stream/Components.h"

#include <QFile>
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
}

// What SaveMask wrote (the mask and its language file) builds a form without a question.
void reloadSaved(const QString& path)
{
    FuzzAnswers answers(true);
    auto copy = TsForm::CreateFromMask<TFuzzForm>(nullptr, path);
    if (answers.count != 0 || copy->MaskName.isEmpty()) {
        std::fprintf(stderr, "saved mask does not read back (%d questions)\n", answers.count);
        std::abort();
    }
    useForm(*copy);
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
    const QString saved = FuzzDirectory() + QStringLiteral("Masken/SAVED.txt");
    QFile::remove(saved);
    {
        FuzzAnswers answers(true);
        auto form = TsForm::CreateFromMask<TFuzzForm>(nullptr, path);
        useForm(*form);
        // Back to the layout's own size, as masks are saved at zoom 100.
        if (form->Zoom > 0)
            form->ScaleForm(100, form->Zoom);
        form->Zoom = 100;
        try {
            form->SaveMask(saved);
        } catch (const Exception&) {
            // The form reports a file it cannot write.
        }
    }
    SettleEvents();
    if (QFile::exists(saved))
        reloadSaved(saved);
    SettleEvents();
    {
        FuzzAnswers answers(false);
        auto form = TsForm::CreateFromMask<TFuzzForm>(nullptr, path);
        useForm(*form);
    }
    SettleEvents();
    return 0;
}
