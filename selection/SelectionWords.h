#pragma once
// The words of the selection editor: comparison operators, the negation word, the
// sort directions and the AND/OR prefixes, with their text ids and defaults.
//
// Condition labels hold the words as they were read through TextById when the editor
// was created; the translation of a condition into SQL and text, however, recognises
// the default words only (a label written under another language keeps working as
// long as its words are the defaults).

#include <QString>

#include <vector>

// One entry of the operator vocabulary.
struct OperatorInfo {
    const char* word;     // default word as written into labels
    const char* textId;   // "selektion_115" ...
    int dialogIndex;      // item of the operator dialog's radio group
    int upperTicked;      // -1 the check box plays no part, 0 not ticked, 1 ticked
    const char* sqlOperator;
    bool negated;
    bool upperCase;       // field and value compared in upper case
    bool emptyTest;       // "leer" / "nicht_leer"
    const char* readable; // word of the readable text
    bool exactCase;       // recognised only when written exactly so
};

// The eighteen operators in the order of their text ids.
const std::vector<OperatorInfo>& OperatorVocabulary();

// The vocabulary entry that the translation of a condition recognises for a word,
// comparing with the default words: the pattern words exactly, the others without
// regard to case. nullptr for any other word, which is then used unchanged.
const OperatorInfo* RecognizedOperator(const QString& word);

// The words as the editor reads them once, when it is created.
struct TSelectionWords {
    // The operator words in the order of OperatorVocabulary().
    std::vector<QString> operators;
    QString negation;   // "nicht"
    QString ascending;  // "steigend"
    QString descending; // "fallend"
    QString andWord;    // "UND"
    QString orWord;     // "ODER"

    // Reads every word through TextById.
    static TSelectionWords Read();
    // The default words, without any lookup.
    static TSelectionWords Defaults();

    // Operator dialog index and check box state for a label's operator word, compared
    // with these words: the ten plain words without regard to case, the eight pattern
    // words exactly. An unrecognised word gives index 0 and no tick.
    void DialogChoiceOf(const QString& word, int& dialogIndex, bool& upperTicked) const;
    // The word for a dialog choice (the check box counts for 4, 5, 11 and 12); the
    // first word ("=") for an index outside the dialog.
    QString WordForDialogChoice(int dialogIndex, bool upperTicked) const;
};

// The default words of the prefixes and the sort directions.
inline constexpr const char* DefaultAndWord = "UND";
inline constexpr const char* DefaultOrWord = "ODER";
inline constexpr const char* DefaultAscendingWord = "steigend";
inline constexpr const char* DefaultDescendingWord = "fallend";
