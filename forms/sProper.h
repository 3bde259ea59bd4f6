#pragma once
// Translation files: the texts of a form's (or a grid's) published properties,
// addressed by property paths, collected, written to language files and set
// back from them.
//
// Property path: components separated by "." and "[...]":
//   BT_OK.Caption                     a component the root owns, then its property
//   Caption                           a property of the root itself
//   GR_1.Columns[KUNDENNR].Title.Caption   a collection item by its Fieldname ...
//   GR_1.Columns[0].Width             ... or by its 0-based position
//   ME_Notiz.Lines.Text               a string list as lines (also .CommaText)
// Names compare without regard to case.
//
// A line (in memory and in a file, where it ends with CR LF) is
//   path  A6  layout text  A6  translation  FF
// with the texts escaped: a line break as \n, a tab as \t, byte A6 as \x, a
// backslash as \\. The
// characters A6 and FF are FieldMark and RecordMark of basis/Codec.h.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// "*.Caption,*.Hint,..." and "ActiveControl,DataSource,Dataset"; fixed for the
// life of the library.
const QStringList& TranslatableProperties();
const QStringList& ExcludedObjects();
// "*." + name admits the property on any object; "Class.Name" only on objects
// whose own class (without namespace) is Class. With starOnly only "*." entries count.
bool IsTranslatable(const QObject* object, const QString& propertyName, bool starOnly = false);

// Escapes: CR LF (and a lone LF or CR) -> \n, tab -> \t, A6 -> \x, a
// backslash -> \\; and back, where \n becomes CR LF and a backslash before
// any other character stays as it is.
QString EscapeLanguageText(const QString& text);
QString UnescapeLanguageText(const QString& text);

// Fields of a line: the part before the first A6; field 1 and field 2 cut
// before the first FF (texts stay escaped).
QString LinePath(const QString& line);
QString LineLayoutText(const QString& line);
QString LineTranslation(const QString& line);
// path + A6 + layoutText + A6 + translation + FF; texts already escaped.
QString MakeLanguageLine(const QString& path, const QString& layoutText, const QString& translation);

// Appends the lines of all translatable texts of object and its sub-objects,
// with paths starting with prefix. Components that root owns are not descended
// into through object properties (they are collected on their own).
void CollectTexts(QObject* root, QObject* object, const QString& prefix, QStringList& list);

// Sets the property at path below root. Value texts are unescaped first. A
// property is set only with force (or descended into when object-valued and more
// path follows). Returns true when a property was set; false when the path does
// not resolve or the value cannot be converted (then nothing changes).
bool SetPropertyPath(QObject* root, const QString& path, const QVariant& value, bool force);

// Brings an existing file's lines up to date with collected ones; lines whose
// paths were not collected stay.
void MergeTexts(QStringList& existing, const QStringList& collected);

// --- Building blocks of TsForm::LoadLanguage / SaveLanguage and of the grid's language file.

// The form itself with an empty prefix, then every component it owns with its name as prefix.
void CollectFormTexts(QObject* form, QStringList& list);

// ExePath + "Sprachen" + base + "." + Sprache + extension, where base and
// extension are those of sourceFile (a mask or layout file), or className and
// ".txt" when sourceFile is empty or does not exist.
QString LanguageFileName(const QString& sourceFile, const QString& className);

// Lines of a language file (empty lines dropped). Throws Exception when it cannot be read.
QStringList ReadLanguageFile(const QString& fileName);
// Whole or nothing; the directory is created when missing. Throws Exception.
void WriteLanguageFile(const QString& fileName, const QStringList& lines);

// SetPropertyPath(root, path, translation, true) for every line with a non-empty
// translation; returns how many properties were set.
int ApplyLanguageLines(QObject* root, const QStringList& lines);

// TsForm::LoadLanguage: nothing when CanLoadSprache is "0"; fills layoutTexts
// once (CollectFormTexts) before anything is translated; stops when Sprache is
// empty; applies LanguageFileName(maskName, formClassName) when it exists.
// File errors reach the caller.
void LoadFormLanguage(QObject* form, QStringList& layoutTexts, const QString& maskName,
                      const QString& formClassName);

// Steps 2 to 6 of saving a language file, for forms and grids: collected is
// what is on screen; a text that differs from its layout text becomes the
// translation of it. New file: written; existing file: merged when merge, or
// after asking ("?JN", "Fremdsprachen speichern", "Möchten Sie die Sprachdatei
// '%s' aktualisieren ?", questionId) when ask (Yes merges, No overwrites);
// otherwise overwritten.
void SaveLanguageTexts(QStringList collected, const QStringList& layoutTexts, const QString& fileName,
                       bool ask, bool merge, const QString& questionId);

// TsForm::SaveLanguage: CollectFormTexts + SaveLanguageTexts with id "sForm_310".
void SaveFormLanguage(QObject* form, const QStringList& layoutTexts, const QString& fileName, bool ask,
                      bool merge);
