#include "controls/SelOperator.h"

#include <QLocale>
#include <QString>

namespace {

bool checkAllowedCharacters(QChar& key, QStringView allowed)
{
    if (allowed.contains(key))
        return true;
    const char16_t c = key.unicode();
    if (c >= u'a' && c <= u'z') {
        const QChar upper(char16_t(c - u'a' + u'A'));
        if (allowed.contains(upper)) {
            key = upper;
            return true;
        }
    }
    return false;
}

bool checkNumberKey(QChar& key)
{
    const QString decimal = QLocale().decimalPoint();
    if (key == QLatin1Char('.')) {
        key = decimal.isEmpty() ? QLatin1Char('.') : decimal[0];
        return true;
    }
    const char16_t c = key.unicode();
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == 8 || c == 3 || c == 22 || c == 24)
        return true;
    return decimal.size() == 1 && key == decimal[0];
}

} // namespace

bool CheckKey(QChar& key, QStringView format)
{
    if (format.isEmpty())
        return true;
    const QChar kind = format.front();
    if (kind == QLatin1Char('A'))
        return checkAllowedCharacters(key, format.mid(qMin<qsizetype>(2, format.size())));
    if (kind == QLatin1Char('N') || kind == QLatin1Char('n') || kind == QLatin1Char('D'))
        return checkNumberKey(key);
    return true;
}
