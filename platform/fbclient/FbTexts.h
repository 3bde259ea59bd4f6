/*
 * Defines the messages of the database layer as compile-time constants that pair German wording
 * with an id. TextOf turns a constant and its arguments into the string shown. OwnError wraps that
 * string for failures found before or without a server call, while ToDatabaseError combines it
 * with the server's message and codes. In both cases the id travels in the exception beside the
 * text, so an error can be recognised whatever language its text is in.
 */
#pragma once
// The Firebird layer's own texts: German, each with its text id, so that a language
// file can translate them. When the server refused something, the text says what
// could not be done and the server's own message travels with it as the detail.

#include "basis/Exceptions.h"

#include <QString>
#include <QStringList>

namespace fb {

// Holds two bare pointers and owns nothing, so both must point to storage that outlives every use,
// as string literals do. Copying one is cheap, which is why it is passed by value.
struct FbText {
    const char16_t* text;
    // Must be unique: ToDatabaseError compares ids by content, so a second text with the id of
    // Connecting would be treated as a connection attempt too. Converted as Latin-1, unlike the
    // UTF-16 text.
    const char* id;
};

namespace texts {
inline constexpr FbText NoDatabaseName{u"Kein Datenbankname angegeben", "fbclient_1"};
// The one text ToDatabaseError keeps even when the status holds a lost-connection code, because a
// connection that was never made cannot be lost.
inline constexpr FbText Connecting{u"Verbindung zur Datenbank \"%1\" nicht möglich", "fbclient_2"};
inline constexpr FbText Disconnecting{u"Die Verbindung zur Datenbank kann nicht getrennt werden", "fbclient_3"};
inline constexpr FbText NoDatabase{u"Keine Datenbank zugeordnet", "fbclient_4"};
inline constexpr FbText NotConnected{u"Die Datenbank ist nicht verbunden", "fbclient_5"};
inline constexpr FbText NoTransaction{u"Keine Transaktion zugeordnet", "fbclient_6"};
inline constexpr FbText TransactionInactive{u"Die Transaktion ist nicht aktiv", "fbclient_7"};
inline constexpr FbText TransactionActive{u"Die Transaktion ist bereits aktiv", "fbclient_8"};
inline constexpr FbText UnknownTransactionParam{u"Unbekannter Transaktionsparameter \"%1\"", "fbclient_9"};
// Without a placeholder, a text like this suits Guarded, which passes no argument on.
inline constexpr FbText Starting{u"Die Transaktion kann nicht gestartet werden", "fbclient_10"};
inline constexpr FbText Committing{u"Die Transaktion kann nicht abgeschlossen werden", "fbclient_11"};
inline constexpr FbText RollingBack{u"Die Transaktion kann nicht zurückgesetzt werden", "fbclient_12"};
inline constexpr FbText EmptyStatement{u"Leere SQL-Anweisung", "fbclient_13"};
inline constexpr FbText ParamsUnmatched{u"Die Parameter der SQL-Anweisung passen nicht zu ihren Namen", "fbclient_14"};
inline constexpr FbText ColumnOutOfRange{u"Spaltennummer %1 außerhalb des Bereichs", "fbclient_15"};
inline constexpr FbText ParamNotFound{u"Parameter \"%1\" kommt in der SQL-Anweisung nicht vor", "fbclient_16"};
inline constexpr FbText NoCursor{u"Die SQL-Anweisung hat keine geöffnete Ergebnismenge", "fbclient_17"};
inline constexpr FbText NoRow{u"Die SQL-Anweisung steht auf keiner Zeile", "fbclient_18"};
inline constexpr FbText ColumnNotFound{u"Spalte \"%1\" nicht gefunden", "fbclient_19"};
inline constexpr FbText ParamTooLong{u"Parameterwert zu lang (%1 Bytes)", "fbclient_20"};
inline constexpr FbText ConditionNotFound{u"Bedingung \"%1\" nicht gefunden", "fbclient_21"};
inline constexpr FbText Preparing{u"Die SQL-Anweisung kann nicht vorbereitet werden", "fbclient_22"};
inline constexpr FbText Executing{u"Die SQL-Anweisung kann nicht ausgeführt werden", "fbclient_23"};
inline constexpr FbText Fetching{u"Die Zeilen der SQL-Anweisung können nicht gelesen werden", "fbclient_24"};
inline constexpr FbText Closing{u"Die Ergebnismenge der SQL-Anweisung kann nicht geschlossen werden", "fbclient_25"};
inline constexpr FbText ReadingValue{u"Ein Wert der Zeile kann nicht gelesen werden", "fbclient_26"};
// Takes two arguments, whereas ToDatabaseError supplies just one, so the list has to go to TextOf
// or OwnError directly.
inline constexpr FbText ScriptUnreadable{u"Skriptdatei \"%1\" kann nicht gelesen werden: %2", "fbclient_27"};
// Arguments are strings in placeholder order, the line number included: {"a.sql", "12", "x"} gives
// "a.sql, Zeile 12: x" in the German wording.
inline constexpr FbText AtScriptLine{u"%1, Zeile %2: %3", "fbclient_28"};
inline constexpr FbText ScriptConnects{u"%1, Zeile %2: Die Datenbank wird beim Aufbau selbst angelegt und verbunden",
                                       "fbclient_29"};
inline constexpr FbText DatabaseExists{u"Die Datenbankdatei besteht bereits: %1", "fbclient_30"};
inline constexpr FbText Creating{u"Die Datenbank \"%1\" kann nicht angelegt werden", "fbclient_31"};
inline constexpr FbText InvalidFieldReference{u"Ungültiger Feldname in der Selektion: '%1'", "fbclient_32"};
inline constexpr FbText InvalidOperator{u"Ungültiger Vergleichsoperator in der Selektion: '%1'", "fbclient_33"};
inline constexpr FbText InvalidTableName{u"Ungültiger Tabellenname: '%1'", "fbclient_34"};
inline constexpr FbText InvalidHostCondition{u"Die Bedingung des Programms ist keine geschlossene Bedingung: '%1'",
                                             "fbclient_35"};
inline constexpr FbText ReadingPlan{u"Der Plan der SQL-Anweisung kann nicht gelesen werden", "fbclient_36"};
inline constexpr FbText NotASelect{u"Im Hintergrund laufen nur SELECT-Abfragen", "fbclient_37"};
inline constexpr FbText DialectThreeName{u"Der Name '%1' ist nur in SQL-Dialekt 3 ansprechbar", "fbclient_38"};
inline constexpr FbText InvalidIdentifier{u"Kein gültiger Tabellen- oder Feldname: '%1'", "fbclient_39"};
// Replaces the text of the failed action, and its argument, when ToDatabaseError finds a
// lost-connection code anywhere in the status; the server's message is kept.
inline constexpr FbText ConnectionLost{u"Die Verbindung zum Datenbankserver ist unterbrochen", "fbclient_40"};
} // namespace texts

// The text of the id (translated when the language has it), "%1".. replaced.
QString TextOf(FbText text, const QStringList& args = {});
// A failure of this layer itself: no server message, SQL code 0.
EDatabaseError OwnError(FbText text, const QStringList& args = {});

} // namespace fb
