#pragma once
// Translatable texts. Every text the user sees is written with its German default and
// an id ("selektion_115"); TextById gives the translation of the id in the current
// language when one is loaded, else the default, with the escapes \n, \t and \x
// replaced. A translated failure is raised with ErrorById, so that it keeps its id.
//
// The translations live in the settings registry, which installs its lookup here while
// it exists; so this unit needs nothing of the registry, and the units below the
// registry (dates, say) can raise translated errors.

#include "basis/Exceptions.h"

#include <QString>
#include <QStringList>

QString TextById(const QString& defaultText, const QString& id);
// The text of the id with "%1" to "%9" replaced by the arguments in one pass, so that
// an argument holding "%2" stays as it is.
QString TextByIdArgs(const QString& defaultText, const QString& id, const QStringList& args);
// An Exception with that text, its id and an optional detail.
Exception ErrorById(const QString& defaultText, const QString& id, const QStringList& args = {},
                    const QString& detail = {});

// The translation of an id in the current language; empty when there is none.
using TranslationLookup = QString (*)(const QString& id);
// nullptr: no translations, every text is its default. The lookup serves the
// application's thread only; texts made on any other thread are their defaults.
void SetTranslationLookup(TranslationLookup lookup);
