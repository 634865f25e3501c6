// Figures for the conflict resolution screen, offscreen, release build: opening an entry whose two
// 1 MB versions differ in 500 blocks until the screen is painted, and one block's choice until the
// merged text is recomputed (and until the field shows it). Wall time on the interface thread;
// painting is forced with repaint() so that it is counted.
//
//   build/release/bench/conflict/bench_conflict [--smoke]

#include "SignedInProfile.h"
#include "Smoke.h"
#include "Spin.h"

#include "core/bridge/Connection.h"
#include "core/crypto/Envelope.h"
#include "core/shell/Location.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntrySave.h"
#include "core/store/SyncBookkeeping.h"
#include "core/sync/ConflictMerge.h"
#include "ui/conflict/ConflictResolver.h"
#include "ui/entry/MainPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace penlet;
using namespace penlet::bench;
using namespace Qt::StringLiterals;

namespace {

void report(const char* name, double value, const char* unit, const char* target)
{
    std::printf("%-62s %10.1f %-3s (target %s)\n", name, value, unit, target);
}

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// `lines` prose lines (13,000 make about 1 MB); every `stride`-th line differs between the two
// versions, which makes `blocks` conflict blocks.
std::pair<QString, QString> makeVersions(int lines, int blocks)
{
    QStringList mine;
    QStringList theirs;
    const int stride = lines / blocks;
    for (int i = 0; i < lines; ++i) {
        const QString line =
            u"Line %1 of a long note, written as ordinary prose with a #tag and **bold** words."_s.arg(i);
        if (i % stride == stride / 2 && i / stride < blocks) {
            mine << line + u" (edited here)"_s;
            theirs << line + u" (edited there)"_s << u"and a line added there"_s;
        } else {
            mine << line;
            theirs << line;
        }
    }
    return {mine.join(u'\n') + u'\n', theirs.join(u'\n') + u'\n'};
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = smokeRun(argc, argv);
    QTemporaryDir dir;
    SignedInProfile profile(dir.path(), randomMasterKey());

    const int blocks = smoke ? 50 : 500;
    const auto [mine, theirs] = makeVersions(smoke ? 1300 : 13000, blocks);
    // Two such entries, opened in turn, so that every opening builds the blocks afresh.
    const QStringList ids =
        wait(profile.db.job([key = profile.key, mine = mine, theirs = theirs](bridge::Connection& c) {
            QStringList out;
            for (int i = 0; i < 2; ++i) {
                const auto entry = store::createEntry(c, systemClock(), std::nullopt, u"note"_s, key);
                store::saveEntryBody(c, systemClock(), entry.id, mine, key);
                const crypto::EncryptedEnvelope remote = crypto::encrypt(theirs, key);
                store::markEntryConflict(c, entry.id,
                                         {remote.ciphertext, remote.nonce, u"2026-01-01T00:00:00.000Z"_s});
                out << entry.id;
            }
            return out;
        }));
    std::printf("Conflict screen: two versions of %.2f MB and %.2f MB, %d differing blocks, offscreen\n",
                double(mine.size()) / 1048576.0, double(theirs.size()) / 1048576.0, blocks);

    QWidget window;
    window.resize(1280, 800);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto* panel = new ui::MainPanel(profile.context(), &window);
    row->addWidget(panel, 1);
    window.show();
    QCoreApplication::processEvents();
    ui::ConflictResolver* resolver = panel->conflictResolver();

    // Opening an entry until the resolver is painted (best of several).
    double open = 1e9;
    for (int round = 0; round < (smoke ? 2 : 6); ++round) {
        const QString& id = ids.at(round % 2);
        QElapsedTimer t;
        t.start();
        panel->setLocation(shell::Location::parse(u"/notes?id="_s + id));
        spin([&] {
            return resolver->isVisible() && resolver->isReady() && resolver->merge().entryId() == id;
        });
        window.repaint();
        open = std::min(open, msSince(t));
    }
    if (resolver->merge().conflictCount() != blocks) {
        std::fprintf(stderr, "expected %d conflict blocks, the resolver shows %d\n", blocks,
                     resolver->merge().conflictCount());
        return 1;
    }
    report("open the resolver (1 MB each, 500 blocks) until painted", open, "ms", "< 200 ms");

    // One block's choice: the merged text alone, then until the field shows it and is painted.
    double recompute = 1e9;
    double shown = 1e9;
    sync::ConflictMerge merge = resolver->merge();
    for (int round = 0; round < (smoke ? 2 : 20); ++round) {
        const auto decision = round % 2 ? sync::Decision::Mine : sync::Decision::Theirs;
        QElapsedTimer t;
        t.start();
        merge.choose(u"c%1"_s.arg(blocks / 2), decision);
        recompute = std::min(recompute, msSince(t));

        QElapsedTimer u;
        u.start();
        resolver->requestChoice(blocks / 2, decision);
        window.repaint();
        shown = std::min(shown, msSince(u));
    }
    report("recompute the merged text after one block choice", recompute, "ms", "< 16 ms");
    report("one block choice until the merged field is repainted", shown, "ms", "< 16 ms");
    return 0;
}
