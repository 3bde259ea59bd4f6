#pragma once
// The Firebird server's messages in German words, for users who read no English:
// each line of a server message that the layer knows is said in German, names and
// values are kept as they are, and the lines of the message's frame ("Dynamic SQL
// Error", "SQL error code = -206") are left out.

#include <QString>

QString GermanServerMessage(const QString& serverMessage);
