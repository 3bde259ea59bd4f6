#include "basis/TextIds.h"

#include "basis/Codec.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace {

// The lookup reads the registry, which belongs to the windows' thread and has no
// lock: work on another thread (a worker's database error, say) gets the default
// text instead of reading the registry while the windows' thread may write it. The
// same rule as for message boxes.
std::atomic<TranslationLookup> installedLookup = nullptr;

TranslationLookup lookupOfThisThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        return nullptr;
    return installedLookup.load();
}

QString replaceEscapes(QString text)
{
    text.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    text.replace(QLatin1String("\\t"), QLatin1String("\t"));
    text.replace(QLatin1String("\\x"), QString(FieldMark));
    return text;
}

} // namespace

void SetTranslationLookup(TranslationLookup lookup) { installedLookup = lookup; }

QString TextById(const QString& defaultText, const QString& id)
{
    const TranslationLookup lookup = lookupOfThisThread();
    const QString translated = (lookup && !id.isEmpty()) ? lookup(id) : QString();
    return replaceEscapes(translated.isEmpty() ? defaultText : translated);
}

QString TextByIdArgs(const QString& defaultText, const QString& id, const QStringList& args)
{
    const QString text = TextById(defaultText, id);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            const qsizetype n = text[i + 1].unicode() - u'1';
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

Exception ErrorById(const QString& defaultText, const QString& id, const QStringList& args, const QString& detail)
{
    return Exception(TextByIdArgs(defaultText, id, args), id, detail);
}
