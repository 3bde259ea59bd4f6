#pragma once
// Splits SQL text into tokens with their bracket depth, so that the text tool can look
// at the top level only; the condition reader of selection/ reads conditions from the
// same tokens. Literals and comments are single tokens; nothing inside them is ever a
// word, a parameter or a bracket.

#include <QString>

#include <vector>

namespace fb::detail {

enum class TokenKind {
    Word,      // identifier, keyword or number (letters, digits, "_", "$")
    Literal,   // '...' or "..." with doubled quotes inside
    Comment,   // -- ... or /* ... */
    Param,     // :name
    Marker,    // ? (a positional parameter)
    Open,      // (
    Close,     // )
    Comma,
    Symbol,    // any other character
};

struct Token {
    TokenKind kind;
    int begin = 0;  // index of the first character
    int end = 0;    // index after the last character
    int depth = 0;  // brackets open before the token (an Open token counts outside)
    QString upper;  // Word: the word upper-cased; Param: the name as written
};

std::vector<Token> Tokenize(const QString& sql);

bool IsWordStart(QChar ch);
bool IsWordChar(QChar ch);

} // namespace fb::detail
