// bench_startup_seed FOLDER [ENTRIES]: a profile folder whose database holds ENTRIES (10,000)
// entries, for run.sh to start the application on.
#include "StartupCorpus.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_startup_seed FOLDER [ENTRIES]\n");
        return 2;
    }
    const int entries = args.size() > 2 ? args.at(2).toInt() : 10000;
    penlet::bench::writeStartupCorpus(args.at(1), entries);
    std::printf("seeded %d entries in %s\n", entries, qPrintable(args.at(1)));
    return 0;
}
