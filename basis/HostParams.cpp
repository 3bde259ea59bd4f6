/*
 * Reads the host's parameter text in a single pass, diverting the three credential names into
 * fields of their own and putting the other lines into a pair list that lookups by name search
 * from the front.
 */
#include "basis/HostParams.h"

#include "basis/Names.h"
#include "basis/TextHelpers.h"

THostParams THostParams::FromText(const QString& text)
{
    THostParams params;
    params.hadText_ = !text.isEmpty();
    bool haveName = false, haveUser = false, havePassword = false;
    VisitParamLines(text, [&](QStringView name, QStringView value) {
        if (SameName(name, QLatin1String("DBpassword"))) {
            // The flag marks the name as seen whatever its value, so an empty first line still
            // wins over a later filled one.
            if (!std::exchange(havePassword, true))
                params.password_ = TSecretText(value);
            return true;
        }
        if (SameName(name, QLatin1String("DatabaseName"))) {
            if (!std::exchange(haveName, true))
                params.databaseName_ = value.toString();
            return true;
        }
        if (SameName(name, QLatin1String("DBUserName"))) {
            if (!std::exchange(haveUser, true))
                params.userName_ = value.toString();
            return true;
        }
        params.pairs_.append({name.toString(), value.toString()});
        return true;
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
    // Must list the same names that FromText diverts.
    return SameName(name, QLatin1String("DatabaseName")) || SameName(name, QLatin1String("DBUserName"))
        || SameName(name, QLatin1String("DBpassword"));
}
