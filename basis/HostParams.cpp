#include "basis/HostParams.h"

#include "basis/Names.h"

namespace {

// Calls f(name, value) for each line that has a "=", in the text's order.
template <typename F>
void forEachPair(const QString& text, F f)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            f(line.left(eq), line.mid(eq + 1));
        if (end >= text.size())
            break;
        // CR LF is one line break; a lone CR or LF is one too.
        start = end + ((text[end] == QLatin1Char('\r') && end + 1 < text.size() && text[end + 1] == QLatin1Char('\n')) ? 2 : 1);
    }
}

} // namespace

THostParams THostParams::FromText(const QString& text)
{
    THostParams params;
    params.hadText_ = !text.isEmpty();
    bool haveName = false, haveUser = false, havePassword = false;
    forEachPair(text, [&](QStringView name, QStringView value) {
        if (SameName(name, QLatin1String("DBpassword"))) {
            if (!std::exchange(havePassword, true))
                params.password_ = TSecretText(value);
            return;
        }
        if (SameName(name, QLatin1String("DatabaseName"))) {
            if (!std::exchange(haveName, true))
                params.databaseName_ = value.toString();
            return;
        }
        if (SameName(name, QLatin1String("DBUserName"))) {
            if (!std::exchange(haveUser, true))
                params.userName_ = value.toString();
            return;
        }
        params.pairs_.append({name.toString(), value.toString()});
    });
    return params;
}

QString THostParams::Value(QStringView name) const
{
    for (const auto& [key, value] : pairs_)
        if (SameName(key, name))
            return value;
    return {};
}

bool THostParams::IsCredentialName(QStringView name)
{
    return SameName(name, QLatin1String("DatabaseName")) || SameName(name, QLatin1String("DBUserName"))
        || SameName(name, QLatin1String("DBpassword"));
}
