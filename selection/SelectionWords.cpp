/*
 * Keeps one static table of comparison operators and searches it in two directions: from a label's
 * word to SQL properties or dialog state, and from a dialog choice back to a word.
 * RecognizedOperator compares with the built-in words, whereas DialogChoiceOf and
 * WordForDialogChoice use the words held in the object, which Read fetches by text id and Defaults
 * copies from the table. The operators vector is tied to the table by position alone, so whatever
 * fills it must walk the table in its order.
 */
#include "selection/SelectionWords.h"

#include "basis/TextIds.h"

const std::vector<OperatorInfo>& OperatorVocabulary()
{
    // Rows that share a dialog index, such as 4 for BEGINNT and beginnt, differ in the check box
    // state 1 or 0; rows with -1 have an index of their own. Words that differ only in case need
    // exactCase, otherwise the first of the pair would be found for both.
    static const std::vector<OperatorInfo> vocabulary = {
        {"=", "selektion_115", 0, -1, "=", false, false, false, "=", false},
        {"<>", "selektion_116", 7, -1, "<>", false, false, false, "<>", false},
        {">", "selektion_117", 1, -1, ">", false, false, false, ">", false},
        {"<", "selektion_118", 8, -1, "<", false, false, false, "<", false},
        {">=", "selektion_119", 2, -1, ">=", false, false, false, ">=", false},
        {"<=", "selektion_120", 9, -1, "<=", false, false, false, "<=", false},
        {"enthält_nicht", "selektion_121", 10, -1, "CONTAINING", true, false, false, "enthält", false},
        {"enthält", "selektion_122", 3, -1, "CONTAINING", false, false, false, "enthält", false},
        {"nicht_leer", "selektion_123", 13, -1, "is Null", true, false, true, "ist leer", false},
        {"leer", "selektion_124", 6, -1, "is Null", false, false, true, "ist leer", false},
        {"BEGINNT", "selektion_125", 4, 1, "STARTING WITH", false, true, false, "beginnt mit", true},
        {"beginnt", "selektion_126", 4, 0, "starting with", false, false, false, "beginnt mit", true},
        {"BEGINNT_NICHT", "selektion_127", 11, 1, "STARTING WITH", true, true, false, "beginnt mit", true},
        {"beginnt_nicht", "selektion_128", 11, 0, "starting with", true, false, false, "beginnt mit", true},
        {"WIE", "selektion_129", 5, 1, "LIKE", false, true, false, "wie", true},
        {"wie", "selektion_130", 5, 0, "like", false, false, false, "wie", true},
        {"NICHT_WIE", "selektion_131", 12, 1, "LIKE", true, true, false, "wie", true},
        {"nicht_wie", "selektion_132", 12, 0, "like", true, false, false, "wie", true},
    };
    return vocabulary;
}

const OperatorInfo* RecognizedOperator(const QString& word)
{
    // Converted once, on the first call; entry i belongs to row i of the vocabulary, which is why
    // the loop below can use one index for both.
    static const std::vector<QString> defaults = [] {
        std::vector<QString> words;
        for (const OperatorInfo& info : OperatorVocabulary())
            words.push_back(QString::fromUtf8(info.word));
        return words;
    }();
    // The comparison symbols match themselves, which gives them unchanged as well.
    const auto& vocabulary = OperatorVocabulary();
    for (size_t i = 0; i < vocabulary.size(); ++i) {
        const Qt::CaseSensitivity cs = vocabulary[i].exactCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        if (word.compare(defaults[i], cs) == 0)
            return &vocabulary[i];
    }
    return nullptr;
}

TSelectionWords TSelectionWords::Read()
{
    TSelectionWords words;
    for (const OperatorInfo& info : OperatorVocabulary())
        words.operators.push_back(TextById(QString::fromUtf8(info.word), QLatin1String(info.textId)));
    words.negation = TextById(QStringLiteral("nicht"), QStringLiteral("selektion_247"));
    words.ascending = TextById(QLatin1String(DefaultAscendingWord), QStringLiteral("selektion_248"));
    words.descending = TextById(QLatin1String(DefaultDescendingWord), QStringLiteral("selektion_249"));
    words.andWord = TextById(QLatin1String(DefaultAndWord), QStringLiteral("selektion_251"));
    words.orWord = TextById(QLatin1String(DefaultOrWord), QStringLiteral("selektion_252"));
    return words;
}

TSelectionWords TSelectionWords::Defaults()
{
    TSelectionWords words;
    for (const OperatorInfo& info : OperatorVocabulary())
        words.operators.push_back(QString::fromUtf8(info.word));
    words.negation = QStringLiteral("nicht");
    words.ascending = QLatin1String(DefaultAscendingWord);
    words.descending = QLatin1String(DefaultDescendingWord);
    words.andWord = QLatin1String(DefaultAndWord);
    words.orWord = QLatin1String(DefaultOrWord);
    return words;
}

void TSelectionWords::DialogChoiceOf(const QString& word, int& dialogIndex, bool& upperTicked) const
{
    dialogIndex = 0;
    upperTicked = false;
    const auto& vocabulary = OperatorVocabulary();
    // The second bound keeps an object whose operators were not filled, or only in part, from
    // being read past its end.
    for (size_t i = 0; i < vocabulary.size() && i < operators.size(); ++i) {
        const Qt::CaseSensitivity cs = vocabulary[i].exactCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        if (word.compare(operators[i], cs) == 0) {
            dialogIndex = vocabulary[i].dialogIndex;
            // Both -1 and 0 give no tick.
            upperTicked = vocabulary[i].upperTicked == 1;
            return;
        }
    }
}

QString TSelectionWords::WordForDialogChoice(int dialogIndex, bool upperTicked) const
{
    const auto& vocabulary = OperatorVocabulary();
    for (size_t i = 0; i < vocabulary.size() && i < operators.size(); ++i) {
        const OperatorInfo& info = vocabulary[i];
        if (info.dialogIndex != dialogIndex)
            continue;
        // A row with -1 fits either state of the box. For index 4 without a tick, BEGINNT (1) is
        // passed over and the next row with that index, beginnt (0), is taken.
        if (info.upperTicked < 0 || (info.upperTicked == 1) == upperTicked)
            return operators[i];
    }
    // Reached for an index that no row has, for example 14. The test for empty operators comes
    // first because front() on an empty vector is undefined.
    return operators.empty() ? QString() : operators.front();
}
