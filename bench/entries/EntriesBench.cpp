// Figures for the entry lists and the main panel over a 10,000-entry profile (the start-up
// benchmark's seeding), offscreen, release build. Each figure is wall time on the interface
// thread unless it says otherwise; painting is forced with repaint() so that it is counted.
//
//   build/release/bench/entries/bench_entries [--smoke]

#include "../startup/StartupCorpus.h"
#include "SignedInProfile.h"
#include "Smoke.h"
#include "Spin.h"

#include "core/bridge/Connection.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntrySave.h"
#include "ui/editor/Editor.h"
#include "ui/entry/MainPanel.h"
#include "ui/lists/EntryListModel.h"
#include "ui/lists/EntryListPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace penlet;
using namespace penlet::bench;
using namespace Qt::StringLiterals;

namespace {

// CPU time of the calling thread only, so work done on database worker threads is left out of the
// pull figure; seconds and nanoseconds are both converted to milliseconds.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Reads the VmRSS line of /proc/self/status, whose value is in kB. For "VmRSS:   123456 kB",
// mid(6) drops the label, trimmed() strips the spaces and the first token gives 123456. Returns -1
// when the file cannot be opened or has no such line.
long residentKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// The name is left-aligned in 62 columns and the value is printed in 10 columns with one decimal,
// so the figures line up.
void report(const char* name, double value, const char* unit, const char* target)
{
    std::printf("%-62s %10.1f %-3s (target %s)\n", name, value, unit, target);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = smokeRun(argc, argv);
    const int entries = smoke ? 300 : 10000;
    QTemporaryDir dir;
    const QByteArray key = randomMasterKey();
    // The corpus is written into the directory before the profile opens it, under the same key, so
    // the profile can decrypt what was seeded.
    addStartupCorpus(dir.path(), entries, key);
    SignedInProfile profile(dir.path(), key);
    shell::AppStore& store = profile.app;
    const bridge::DatabaseHandle& db = profile.db;

    // Two bodies for the panel figures.
    const QString small = [] {
        // Whole lines are added until the body reaches 2048 UTF-16 units, so it ends slightly over
        // that length.
        QString body = u"# Two kilobytes\n\n"_s;
        while (body.size() < 2048)
            body += u"A line of ordinary prose with a #tag and **bold** words.\n"_s;
        return body;
    }();
    const QString large = [smoke] {
        QString body = u"# One megabyte\n\n"_s;
        // A smoke run builds 64 KiB instead of 1 MiB, while the report still says 1 MB.
        while (body.size() < (smoke ? 64 : 1024) * 1024)
            body += u"- [ ] a task line with `code`, a [link](https://example.org) and *emphasis*\n"_s;
        return body;
    }();
    const auto ids = wait(db.job([key, small, large](bridge::Connection& c) {
        ManualClock clock(QDateTime::currentDateTimeUtc());
        QStringList out;
        // The small body is created first, so ids[0] is the 2 KB entry and ids[1] the large one,
        // the order openEntry relies on.
        for (const QString& body : {small, large}) {
            const auto entry = store::createEntry(c, clock, std::nullopt, u"note"_s, key);
            store::saveEntryBody(c, clock, entry.id, body, key);
            out.append(entry.id);
        }
        return out;
    }));

    QWidget window;
    window.resize(1280, 800);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    const editing::EntryPipelineContext context = profile.context();
    auto* pane = new ui::EntryListPane(context, &window);
    pane->setFixedWidth(340);
    auto* panel = new ui::MainPanel(context, &window);
    row->addWidget(pane);
    row->addWidget(panel, 1);
    window.show();
    QCoreApplication::processEvents();
    // Resident memory before any list work, printed next to the final figure for comparison.
    const long rssBefore = residentKb();

    std::printf(
        "Entry lists and main panel over %d entries (four in five journal, the rest notes), offscreen\n",
        entries);

    // Events are drained, then the loader is awaited until it stops loading, then drained again so
    // the rows it delivered reach the view; the forced repaint puts painting inside the measured
    // time.
    auto settleList = [&] {
        QCoreApplication::processEvents();
        spin([&] { return !pane->loader().loading(); });
        QCoreApplication::processEvents();
        pane->repaint();
    };
    auto showSection = [&](const QString& location) {
        QElapsedTimer t;
        t.start();
        pane->setLocation(shell::Location::parse(location));
        settleList();
        return double(t.nsecsElapsed()) / 1e6;
    };

    // Selecting a section until its first page is painted (best of several, caches warm).
    double journal = 1e9;
    double notes = 1e9;
    // Notes and journal alternate, so every call switches section, and the minimum drops the cold
    // first round.
    for (int i = 0; i < (smoke ? 1 : 5); ++i) {
        notes = std::min(notes, showSection(u"/notes"_s));
        journal = std::min(journal, showSection(u"/journal"_s));
    }
    report("select journal until its first page is painted", journal, "ms", "< 50 ms");
    report("select notes until its first page is painted", notes, "ms", "< 50 ms");

    // Scrolling the journal to its end: the worst frame with and without a page load.
    {
        QScrollBar* bar = pane->view()->verticalScrollBar();
        double worstPlain = 0;
        double worstWithLoad = 0;
        int frames = 0;
        // The loop steps 120 pixels at a time until no pages remain and the bar is at its maximum.
        // A step whose row count changed loaded a page and goes into the second worst-case figure.
        while (pane->loader().hasMore() || bar->value() < bar->maximum()) {
            const qsizetype before = pane->loader().rows().size();
            QElapsedTimer t;
            t.start();
            bar->setValue(bar->value() + 120);
            settleList();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (pane->loader().rows().size() != before)
                worstWithLoad = std::max(worstWithLoad, ms);
            else
                worstPlain = std::max(worstPlain, ms);
            ++frames;
        }
        std::printf("  scrolled %d frames to row %lld\n", frames,
                    static_cast<long long>(pane->loader().rows().size()));
        report("worst frame scrolling the journal, no page load", worstPlain, "ms", "< 16 ms");
        report("worst frame scrolling the journal, with a page load", worstWithLoad, "ms", "< 50 ms");
    }

    // The notes by name: every note decrypted and ordered.
    store.setNotesSortKey(u"name"_s);
    store.setNotesSortDir(u"asc"_s);
    // The journal is shown first, so the notes list is rebuilt under the new name sort rather than
    // kept.
    showSection(u"/journal"_s);
    const double byName = showSection(u"/notes"_s);
    report("notes sorted by name until painted", byName, "ms", "< 300 ms");

    // Selecting an entry until the editor is painted.
    auto openEntry = [&](const QString& id) {
        // Going back to the bare list location first, with its events processed before the timer
        // starts, makes each timed call open the entry afresh.
        panel->setLocation(shell::Location::parse(u"/notes"_s));
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        panel->setLocation(shell::Location::parse(u"/notes?id="_s + id));
        // A non-null editor marks the entry as opened; the repaint below adds its painting to the
        // figure.
        spin([&] { return panel->editor() != nullptr; });
        panel->repaint();
        return double(t.nsecsElapsed()) / 1e6;
    };
    double smallMs = 1e9;
    double largeMs = 1e9;
    for (int i = 0; i < (smoke ? 1 : 3); ++i) {
        smallMs = std::min(smallMs, openEntry(ids[0]));
        largeMs = std::min(largeMs, openEntry(ids[1]));
    }
    report("select a 2 KB entry until the editor is painted", smallMs, "ms", "< 30 ms");
    report("select a 1 MB entry until the editor is painted", largeMs, "ms", "< 250 ms");
    panel->setLocation(shell::Location::parse(u"/notes"_s));

    // A pull of 500 changed rows while the journal list is shown: work on the interface thread.
    {
        store.setNotesSortKey(u"editTime"_s);
        showSection(u"/journal"_s);
        const QStringList changed = wait(db.job([key](bridge::Connection& c) {
            ManualClock clock(QDateTime::currentDateTimeUtc());
            QStringList out;
            // The first 500 journal rows are rewritten in one transaction, with the clock advanced
            // 1 ms per row so each update gets its own timestamp.
            const auto rows = store::getEntries(c, 500, 0, u"journal"_s);
            c.transaction([&] {
                for (const auto& entry : rows) {
                    clock.advanceMs(1);
                    store::updateEntryContent(c, clock, entry.id, u"# Pulled\n\nchanged elsewhere"_s, key);
                    out.append(entry.id);
                }
            });
            return out;
        }));
        const double cpuBefore = threadCpuMs();
        QElapsedTimer t;
        t.start();
        // Publishing the ids stands in for a pull's notification; the CPU figure covers only this
        // thread, from the notice until the list has settled and been repainted.
        profile.changes.publish(changed);
        settleList();
        const double cpu = threadCpuMs() - cpuBefore;
        report("pull of 500 changed rows: interface-thread CPU", cpu, "ms", "< 50 ms");
        std::printf("  (wall time until the list was repainted: %.1f ms)\n", double(t.nsecsElapsed()) / 1e6);
    }

    // Resident memory with the notes list shown, all notes loaded.
    store.setNotesSortKey(u"name"_s);
    showSection(u"/notes"_s);
    const long rss = residentKb();
    // kB divided by 1024 gives the MB figure.
    report("resident memory showing the notes list", double(rss) / 1024.0, "MB", "< 120 MB");
    std::printf("  (resident before the lists: %.1f MB)\n", double(rssBefore) / 1024.0);
    return 0;
}
