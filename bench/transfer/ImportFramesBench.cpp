// Whether the interface keeps drawing while an import runs: the import sheet imports the exported
// benchmark library (10,000 entries) into a fresh store, offscreen, with its progress shown, while a
// 16 ms timer on the UI thread records the gaps between its ticks. Prints the worst gap, the 99th
// percentile and how many gaps exceeded 50 ms.
#include "core/bridge/DatabaseAdapter.h"
#include "core/bridge/SqlBridge.h"
#include "core/common/MemoryPreferenceStorage.h"
#include "core/crypto/MasterKey.h"
#include "core/shell/AppStore.h"
#include "core/store/EntryChangeFeed.h"
#include "core/store/LocalDb.h"
#include "ExportedLibrary.h"
#include "support/Await.h"
#include "ui/common/OpenFileDialog.h"
#include "ui/frame/GuardedApplication.h"
#include "ui/theme/ThemeService.h"
#include "ui/transfer/ImportSheet.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace penlet;

namespace {

// Runs the event loop in slices of at most 10 ms until done() holds; false once more than
// timeoutMs has passed. done() is checked first, so an already true condition returns at once.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Clicks the first visible button with that accessible name; a missing button ends the process,
// since the benchmark cannot go on.
void press(QWidget* root, const QString& name)
{
    for (auto* button : root->findChildren<QAbstractButton*>())
        if (button->accessibleName() == name && button->isVisible()) {
            button->click();
            return;
        }
    qFatal("no button %s", qPrintable(name));
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen by default so the run needs no display; an explicit QT_QPA_PLATFORM is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::GuardedApplication app(argc, argv);

    bench::ExportedLibrary& library = bench::exportedLibrary();
    QTemporaryDir dir;
    // The archive is written into the same temporary folder that holds the fresh store's database.
    const QString archivePath = dir.filePath(QStringLiteral("library.zip"));
    {
        QFile file(archivePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(library.archive) != library.archive.size())
            qFatal("cannot write the archive");
    }

    ManualClock clock;
    bridge::SqlBridge sqlBridge{dir.path()};
    bridge::DatabaseAdapter adapter{sqlBridge};
    store::LocalDb localDb{adapter};
    MemoryPreferenceStorage preferences;
    shell::AppStore appStore{preferences};
    store::EntryChangeFeed changes;
    QThreadPool pool;
    test::await(appStore.initDb(localDb));
    // The store gets the same key the exported library was encrypted with.
    appStore.setMasterKey(crypto::MasterKey::fromBytes(library.key));
    ui::ThemeService theme{preferences};
    QWidget window;
    theme.applyTo(&window);
    window.resize(1100, 760);
    window.show();

    auto* sheet = new ui::ImportSheet(&window, {localDb, appStore, changes, clock, pool});
    sheet->setAnimated(false);
    sheet->open();
    // The file answer is set before pressing the button that asks for a file; the sheet then reads
    // the archive until it reaches Preflight.
    ui::OpenFileDialog::setNextAnswer(archivePath);
    press(sheet, QStringLiteral("Choose .zip"));
    if (!waitFor([&] { return sheet->phase() == ui::ImportSheet::Phase::Preflight; }, 120000))
        qFatal("the archive was not read");

    int progressEvents = 0;
    QObject::connect(sheet, &ui::ImportSheet::progressed, sheet, [&](int, int) { ++progressEvents; });
    std::vector<qint64> gaps;
    QElapsedTimer clockOfTicks;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(16);
    // Each tick records the time since the previous tick (the first, since clockOfTicks started);
    // at 16 ms per tick, longer gaps mean the UI thread was busy.
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { gaps.push_back(clockOfTicks.restart()); });

    QElapsedTimer importTime;
    importTime.start();
    // Timing, ticking and the import start together so the gaps cover only the import.
    clockOfTicks.start();
    ticker.start();
    press(sheet, QStringLiteral("Import"));
    if (!waitFor([&] { return sheet->phase() == ui::ImportSheet::Phase::Done; }, 600000))
        qFatal("the import did not finish");
    ticker.stop();
    const qint64 elapsed = importTime.elapsed();

    std::vector<qint64> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const qint64 worst = sorted.empty() ? 0 : sorted.back();
    // The p99 index is size*99/100 capped at the last element: 1000 gaps give index 990, while 50
    // gaps give 49, the worst gap.
    const qint64 p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    const auto over50 = std::count_if(sorted.begin(), sorted.end(), [](qint64 gap) { return gap > 50; });
    std::printf("import through the sheet: %d entries in %lld ms, %d progress updates shown\n",
                sheet->result().imported, static_cast<long long>(elapsed), progressEvents);
    std::printf(
        "16 ms timer on the UI thread: %zu ticks, worst gap %lld ms, p99 %lld ms, %lld gaps over 50 ms\n",
        gaps.size(), static_cast<long long>(worst), static_cast<long long>(p99),
        static_cast<long long>(over50));
    return 0;
}
