// bench_startup_seed FOLDER [ENTRIES] [--profile-key]: a profile folder whose database holds ENTRIES
// (10,000) entries, for run.sh to start the application on. With --profile-key, FOLDER is a
// signed-in profile: its database is kept and the entries are added to it, encrypted with the key
// whose recovery phrase is read from standard input (never from the command line).
#include "StartupCorpus.h"

#include "core/common/Error.h"
#include "core/crypto/RecoveryPhrase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace penlet;
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool profileKey = args.removeAll(QStringLiteral("--profile-key")) > 0;
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: bench_startup_seed FOLDER [ENTRIES] [--profile-key]\n");
        return 2;
    }
    const QString folder = args.at(0);
    const int entries = args.size() > 1 ? args.at(1).toInt() : 10000;
    if (!profileKey) {
        bench::writeStartupCorpus(folder, entries);
    } else {
        // A missing database means a wrong folder, not a profile to create here.
        if (!QFile::exists(QDir(folder).filePath(QStringLiteral("penlet.db")))) {
            std::fprintf(stderr, "bench_startup_seed: no profile database in %s\n", qPrintable(folder));
            return 1;
        }
        QString phrase = QTextStream(stdin).readLine().trimmed();
        try {
            const crypto::MasterKey key = crypto::recoveryPhraseToMasterKey(phrase);
            phrase.fill(u'\0');
            bench::addStartupCorpus(folder, entries, key.view());
        } catch (const Error& e) {
            phrase.fill(u'\0');
            std::fprintf(stderr, "bench_startup_seed: %s\n", qPrintable(e.message()));
            return 1;
        }
    }
    std::printf("seeded %d entries in %s\n", entries, qPrintable(folder));
    return 0;
}
