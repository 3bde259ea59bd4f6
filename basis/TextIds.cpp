#include "basis/TextIds.h"

#include "basis/Codec.h"

namespace {

TranslationLookup installedLookup = nullptr;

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
    const QString translated = (installedLookup && !id.isEmpty()) ? installedLookup(id) : QString();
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
