/*
 * Counts the open scopes in a plain global, so all scopes belong on one thread. The count rises
 * even when nothing gets installed, because the destructor lowers it unconditionally.
 */
#include "forms/sQtLanguageScope.h"

#include "forms/sFormLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Scopes open now; only the outermost one installs.
int openScopes = 0;

} // namespace

TsQtLanguageScope::TsQtLanguageScope()
{
    if (openScopes++ > 0 || !QCoreApplication::instance() || !GermanWanted())
        return;
    auto translator = std::make_unique<QTranslator>();
    // When loading or installing fails, translator_ stays empty and the destructor has nothing to
    // remove.
    if (translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator.get()))
        translator_ = std::move(translator);
}

TsQtLanguageScope::~TsQtLanguageScope()
{
    --openScopes;
    if (translator_ && QCoreApplication::instance())
        QCoreApplication::removeTranslator(translator_.get());
}
