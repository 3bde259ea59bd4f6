// demodb: builds the embedded demo database from the db/ scripts.
//   demodb PATH     creates PATH unless it exists already

#include "basis/BasisDefs.h"
#include "basis/Exceptions.h"
#include "db/DbScripts.h"
#include "platform/fbclient/DatabaseBuilder.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: demodb PATH\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (QFileInfo::exists(path))
        return 0;
    BasisInitialize();
    try {
        fb::DatabaseBuilder builder(path);
        for (const QString& script : DemoDatabaseScripts())
            builder.AddScriptFile(script);
        builder.Build();
    } catch (const Exception& e) {
        // The message and the server's own text below it.
        std::fprintf(stderr, "demodb: %s\n", e.what());
        return 1;
    }
    std::printf("demodb: created %s\n", qPrintable(path));
    return 0;
}
