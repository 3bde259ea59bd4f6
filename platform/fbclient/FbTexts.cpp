/*
 * Resolves a text through its id with the German wording passed along, and builds errors without a
 * server message.
 */
#include "platform/fbclient/FbTexts.h"

#include "basis/TextIds.h"

namespace fb {

QString TextOf(FbText text, const QStringList& args)
{
    return TextByIdArgs(QString::fromUtf16(text.text), QString::fromLatin1(text.id), args);
}

EDatabaseError OwnError(FbText text, const QStringList& args)
{
    return EDatabaseError(TextOf(text, args), QString::fromLatin1(text.id));
}

} // namespace fb
