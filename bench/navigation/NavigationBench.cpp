// Figures for the navigation pane, offscreen, release build; wall time on the interface thread.
//   - the tag tree with 2,000 tags in five levels: reading tags and order, building, sorting and
//     painting every row open (custom order, so the sort does real work);
//   - renaming a tag used by 1,000 entries from "Save" in the dialog until the toast (every body
//     decrypted, rewritten, encrypted and re-indexed).
//
//   build/release/bench/navigation/bench_navigation [--smoke]

#include "SignedInProfile.h"
#include "Smoke.h"
#include "Spin.h"

#include "core/bridge/Connection.h"
#include "core/shell/UserRequests.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntrySave.h"
#include "core/store/TagOrder.h"
#include "core/tags/TagIndex.h"
#include "ui/navigation/NavigationPane.h"
#include "ui/navigation/TagBrowser.h"
#include "ui/navigation/TagRenameDialog.h"
#include "ui/navigation/TagTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace penlet;
using namespace penlet::bench;
using namespace Qt::StringLiterals;

namespace {

struct ToastClock : shell::ToastSink
{
    int count = 0;
    void showToast(const shell::Toast&) override { ++count; }
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// 2,000 leaves five levels deep: 4 × 5 × 5 × 4 × 5, ten to an entry.
QStringList fiveLevelTags()
{
    QStringList tags;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 5; ++b)
            for (int c = 0; c < 5; ++c)
                for (int d = 0; d < 4; ++d)
                    for (int e = 0; e < 5; ++e)
                        tags << u"area%1/topic%2/part%3/step%4/item%5"_s.arg(a).arg(b).arg(c).arg(d).arg(e);
    return tags;
}

QSet<QString> allBranches(const QList<store::TagNode>& nodes)
{
    QSet<QString> out;
    for (const auto& node : nodes)
        if (!node.children.isEmpty()) {
            out.insert(node.fullPath);
            out.unite(allBranches(node.children));
        }
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const bool smoke = smokeRun(argc, argv);
    const int runs = smoke ? 1 : 9;
    QTemporaryDir dir;
    SignedInProfile profile(dir.path(), randomMasterKey());
    shell::AppStore& app = profile.app;

    // 200 entries carrying the 2,000 tags, a custom order at every level, and 1,000 notes of
    // about 1 KB carrying #project/alpha.
    const QStringList tags = fiveLevelTags();
    const int taggedNotes = smoke ? 50 : 1000;
    wait(profile.db.job([key = profile.key, tags, taggedNotes](bridge::Connection& c) {
        const Clock& clock = systemClock();
        c.transaction([&] {
            for (int i = 0; i < tags.size(); i += 10) {
                const auto entry = store::createEntry(c, clock, std::nullopt, u"note"_s, key);
                QString body = u"Tagged entry\n\n"_s;
                for (int j = i; j < i + 10; ++j)
                    body += u'#' + tags.at(j) + u' ';
                store::saveEntryBody(c, clock, entry.id, body, key);
            }
            QString filler;
            while (filler.size() < 1000)
                filler += u"Ordinary prose about the project, with **bold** and `code`. "_s;
            for (int i = 0; i < taggedNotes; ++i) {
                const auto entry = store::createEntry(c, clock, std::nullopt, u"note"_s, key);
                store::saveEntryBody(c, clock, entry.id, u"# Note %1\n\n#project/alpha\n\n"_s.arg(i) + filler,
                                     key);
            }
            return 0;
        });
        // The order writes in a transaction of its own.
        store::setTagOrder(c, clock, u""_s, {u"area3"_s, u"area1"_s, u"area2"_s, u"area0"_s});
        return 0;
    }));
    app.setTagsSortMode(u"custom"_s);

    QWidget window;
    window.resize(1100, 760);
    auto* pane = new ui::NavigationPane(&window);
    pane->setGeometry(0, 0, 260, 760);
    pane->bind(profile.context());
    window.show();
    tags::TagIndex* index = pane->tagIndex();
    spin([&] { return !index->loading(); });
    ui::TagTree* tree = pane->tagTree();
    pane->navigationState().setNotesExpanded(true);
    for (const QString& path : allBranches(index->tree()))
        pane->navigationState().toggleTagExpanded(path);
    tree->resize(tree->sizeHint().expandedTo(QSize(236, 0)));
    std::printf("Navigation pane figures, offscreen (median of %d runs)\n", runs);
    std::printf("  tags indexed: %lld, rows shown: %lld\n", qlonglong(index->tags().size()),
                qlonglong(tree->visiblePaths().size()));

    // Tree: from asking for a reload until every row has been painted once.
    QList<double> treeMs;
    QList<double> paintMs;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        app.bumpTagVersion();
        bool done = false;
        auto connection = QObject::connect(index, &tags::TagIndex::changed, [&] { done = true; });
        spin([&] { return done; });
        QObject::disconnect(connection);
        QElapsedTimer p;
        p.start();
        tree->setNodes({});
        tree->setNodes(index->tree());
        tree->resize(tree->sizeHint().expandedTo(QSize(236, 0)));
        tree->repaint();
        paintMs << double(p.nsecsElapsed()) / 1e6;
        treeMs << double(t.nsecsElapsed()) / 1e6;
    }
    std::printf(
        "  2,000 tags in five levels, read + built + sorted + painted (all %lld rows open): %.1f ms\n",
        qlonglong(tree->visiblePaths().size()), median(treeMs));
    std::printf("    of which laying out and painting the tree: %.1f ms\n", median(paintMs));

    // Rename: "Save" pressed in the dialog until the toast, alternating names.
    ToastClock toasts;
    shell::UserRequests::instance().setToastSink(&toasts);
    QList<double> renameMs;
    QString from = u"project/alpha"_s;
    for (int run = 0; run < (smoke ? 2 : 5); ++run) {
        const QString to = run % 2 == 0 ? u"project/beta"_s : u"project/alpha"_s;
        auto opening = pane->tagBrowser()->rename(from);
        spin([&] { return pane->tagBrowser()->renameDialog() != nullptr; });
        ui::TagRenameDialog* dialog = pane->tagBrowser()->renameDialog();
        dialog->field()->setText(to);
        const int before = toasts.count;
        QElapsedTimer t;
        t.start();
        dialog->submit();
        spin([&] { return toasts.count > before; });
        renameMs << double(t.nsecsElapsed()) / 1e6;
        spin([&] { return pane->tagBrowser()->renameDialog() == nullptr; });
        from = to;
    }
    std::printf("  renaming a tag used by %d entries, Save until the toast: %.0f ms\n", taggedNotes,
                median(renameMs));
    shell::UserRequests::instance().setToastSink(nullptr);
    return 0;
}
