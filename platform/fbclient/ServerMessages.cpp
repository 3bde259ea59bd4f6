#include "platform/fbclient/ServerMessages.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Group n of the pattern fills "%n" in the German text. germanLine adds "^" and "$" around the
// pattern, so alternatives need brackets, or each anchor would bind to one of them only.
struct Phrase {
    const char* pattern; // a whole line of the server's message
    const char16_t* german;
};

// The messages a condition, a sort list or a value can draw from the server.
const Phrase phrases[] = {
    {R"(Column unknown)", u"Unbekannte Spalte"},
    {R"(Table unknown)", u"Unbekannte Tabelle"},
    {R"(Token unknown - line \d+, column \d+)", u"Unbekanntes Wort"},
    {R"(Token unknown)", u"Unbekanntes Wort"},
    {R"(Unexpected end of command - line \d+, column \d+)", u"Die Bedingung endet unerwartet"},
    {R"(conversion error from string (.*))", u"Der Wert %1 lässt sich nicht in den Typ des Feldes umwandeln"},
    {R"(arithmetic exception, numeric overflow, or string truncation)", u"Rechenfehler, Zahlenüberlauf oder zu langer Text"},
    {R"(string right truncation)", u"Der Text ist zu lang"},
    {R"(numeric value is out of range)", u"Der Zahlenwert liegt außerhalb des Bereichs"},
    {R"(expected length (\d+), actual (\d+))", u"erwartet sind %1 Zeichen, es sind %2"},
    {R"(expression evaluation not supported)", u"Der Ausdruck kann nicht ausgewertet werden"},
    {R"(Strings cannot be added to or subtracted from DATE or TIME types)", u"Texte können nicht mit Datum oder Uhrzeit gerechnet werden"},
    {R"(Data type unknown)", u"Unbekannter Datentyp"},
    {R"(Invalid usage of boolean expression)", u"Ungültige Verwendung eines Wahrheitswerts"},
    {R"(Ambiguous field name between (.*) and (.*))", u"Mehrdeutiger Feldname zwischen %1 und %2"},
    {R"(no permission for (\w+) access to (\w+) (.*))", u"Keine Berechtigung für %1 auf %2 %3"},
    {R"(operation was cancelled)", u"Der Vorgang wurde abgebrochen"},
    {R"(Invalid expression in the (select list|ORDER BY clause).*)", u"Ungültiger Ausdruck in der Sortierung"},
    {R"(Invalid command)", u"Ungültige Anweisung"},
    {R"(feature is not supported)", u"Diese Funktion wird nicht unterstützt"},
    {R"(I/O error .*)", u"Die Datenbankdatei kann nicht gelesen werden"},
    {R"(Unable to complete network request to host (.*?)\.?)", u"Der Server %1 ist nicht erreichbar"},
    {R"(Error reading data from the connection\.?)", u"Die Verbindung kann nicht gelesen werden"},
    {R"(Error writing data to the connection\.?)", u"In die Verbindung kann nicht geschrieben werden"},
    {R"(connection lost to database)", u"Die Verbindung zur Datenbank ist verloren"},
    {R"(Failed to establish a connection\.?)", u"Die Verbindung kann nicht aufgebaut werden"},
    {R"(connection shutdown)", u"Die Verbindung wurde vom Server beendet"},
    {R"(connection rejected by remote interface)", u"Der Server lehnt die Verbindung ab oder antwortet nicht"},
};

// Frame lines that say nothing to a user; a position counts in the statement the
// program built, not in anything the user wrote.
bool isFrameLine(const QString& line)
{
    // Compiled once, at the first call. The anchors keep a longer line that merely contains one of
    // these phrases.
    static const QRegularExpression frame(
        QStringLiteral(R"(^(Dynamic SQL Error|SQL error code = -?\d+|At line \d+, column \d+)$)"));
    return frame.match(line).hasMatch();
}

QString germanLine(const QString& line)
{
    for (const Phrase& phrase : phrases) {
        const QRegularExpression re(QLatin1Char('^') + QString::fromLatin1(phrase.pattern) + QLatin1Char('$'));
        const QRegularExpressionMatch match = re.match(line);
        if (!match.hasMatch())
            continue;
        QString german = QString::fromUtf16(phrase.german);
        // Group 0 is the whole line, so counting starts at 1: "expected length 10, actual 12"
        // becomes "erwartet sind 10 Zeichen, es sind 12". A group without a placeholder is simply
        // dropped.
        for (int i = 1; i <= match.lastCapturedIndex(); ++i)
            german.replace(QLatin1Char('%') + QString::number(i), match.captured(i));
        return german;
    }
    return line; // a name or a value of the statement, or a message we do not know
}

} // namespace

// For example, "Dynamic SQL Error", "-SQL error code = -206", "-Column unknown" and "-FOO" on four
// lines become "Unbekannte Spalte: FOO".
QString GermanServerMessage(const QString& serverMessage)
{
    QStringList lines;
    for (QString line : serverMessage.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        // The dash has to go before the matching, because the patterns are anchored at the start
        // of the line. Only one is removed.
        if (line.startsWith(QLatin1Char('-')))
            line.remove(0, 1);
        line = line.trimmed();
        // A line that held nothing but a dash is empty by now.
        if (line.isEmpty() || isFrameLine(line))
            continue;
        lines << germanLine(line);
    }
    // The result is empty when the message was empty or had only frame lines.
    return lines.join(QLatin1String(": "));
}
