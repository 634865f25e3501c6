// Prints open time, keystroke-to-repainted-frame (typing, Down, a code fence opened and closed in
// the middle) and memory for the live-preview editor and for a plain QPlainTextEdit on the same
// generated 1 MB / 20,000-line Markdown document. The editor hands the whole text to an owner that
// keeps it (as a save does); the plain one is the bare widget, the strictest baseline.
// Run offscreen: QT_QPA_PLATFORM=offscreen ./bench_editor [rounds [profile [plain]] | --smoke]
// ("profile" runs one editor per round and nothing else; PENLET_BENCH_PHASES, PENLET_BENCH_KEYS and
// PENLET_BENCH_SLOW=1, which lists keys slower than 4 ms, narrow a run down for a profiler.)
#include "Smoke.h"
#include "ui/editor/EditorView.h"
#include "ui/editor/ReactiveEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <utility>

using namespace penlet::ui::editor;

namespace {

// How much each run does: the figures' sizes, or a few keys on a small document for --smoke.
struct Workload
{
    int lines = 20000;
    int typedKeys = 150;
    int downKeys = 100;
    int fenceCycles = 6;
};
Workload workload;

QString makeDocument()
{
    const QStringList pool = {
        QStringLiteral("# Heading number %1 with a #tag/sub"),
        QStringLiteral("A paragraph line %1 with **bold words**, `inline code`, a "
                       "[link](https://example.com/%1) and ==marked== text that runs on."),
        QStringLiteral("- [ ] a task item %1 with ~~struck~~ words and *emphasis* in the middle of it"),
        QStringLiteral("- [x] a finished task %1 that was written some time ago by somebody"),
        QStringLiteral("> a quote line %1 that says something rather wise about writing notes"),
        QStringLiteral("```js"),
        QStringLiteral("const x%1 = compute('#not-a-tag', 42); // some code in a fence"),
        QStringLiteral("```"),
        QStringLiteral("---"),
        QStringLiteral("Plain prose line %1, long enough to look like a real sentence in a real note."),
    };
    QStringList lines;
    lines.reserve(workload.lines);
    int i = 0;
    while (lines.size() < workload.lines) {
        const QString& p = pool[i % pool.size()];
        lines << (p.contains(u'%') ? p.arg(i) : p);
        ++i;
    }
    QString doc = lines.join(u'\n');
    return doc;
}

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

// Watches one keystroke's frame: the viewport's paint and the end of the window's update request
// that carried it, so work queued behind the frame (spelling, saves) is not counted as its cost.
class FrameWatch : public QObject
{
public:
    FrameWatch(QWidget* window, QWidget* viewport) : m_window(window), m_viewport(viewport)
    {
        m_viewport->installEventFilter(this);
        m_window->installEventFilter(this);
    }
    ~FrameWatch() override
    {
        m_viewport->removeEventFilter(this);
        m_window->removeEventFilter(this);
    }

    void arm(const QElapsedTimer* clock)
    {
        m_clock = clock;
        painted = false;
        frameDoneNs = -1;
    }

    bool painted = false;
    qint64 frameDoneNs = -1;  // clock time when the frame holding the viewport's paint was flushed
    qint64 paintedPixels = 0; // area repainted, to see whether a keystroke repaints the whole view

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == m_viewport && e->type() == QEvent::Paint) {
            painted = true;
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                paintedPixels += qint64(r.width()) * r.height();
        } else if (watched == m_window && e->type() == QEvent::UpdateRequest && !m_inUpdate) {
            // run the update here so its end can be timed, then swallow the event
            m_inUpdate = true;
            static_cast<QObject*>(m_window)->event(e);
            m_inUpdate = false;
            if (painted && frameDoneNs < 0 && m_clock)
                frameDoneNs = m_clock->nsecsElapsed();
            return true;
        }
        return false;
    }

private:
    QWidget* m_window;
    QWidget* m_viewport;
    const QElapsedTimer* m_clock = nullptr;
    bool m_inUpdate = false;
};

struct Stats
{
    double median = 0;
    double worst = 0;
    double cpuMedian = 0;    // thread CPU time of the same span
    double pixelsPerKey = 0; // repainted area per keystroke, in view pixels
};

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Keystroke to repainted frame: the key is delivered, then events are processed until the frame
// holding the viewport's repaint has been painted and flushed. Keys are 15 ms apart, so timers
// started by one key (spelling waits for a pause) fire between keys, as while really typing.
Stats measureKeys(QPlainTextEdit* edit, const std::function<QKeyEvent()>& makeKey, int count)
{
    FrameWatch watch(edit->window(), edit->viewport());
    QList<double> times;
    QList<double> cpu;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        watch.arm(&t);
        const double cpuStart = threadCpuMs();
        QKeyEvent key = makeKey();
        QApplication::sendEvent(edit, &key);
        QKeyEvent release(QEvent::KeyRelease, key.key(), key.modifiers(), key.text());
        QApplication::sendEvent(edit, &release);
        for (int spin = 0; watch.frameDoneNs < 0 && spin < 1000; ++spin)
            QCoreApplication::processEvents();
        const qint64 end = watch.frameDoneNs >= 0 ? watch.frameDoneNs : t.nsecsElapsed();
        times << end / 1e6;
        if (qEnvironmentVariableIsSet("PENLET_BENCH_SLOW") && times.back() > 4)
            std::printf("    slow key %d: %.2f ms, %lld px\n", i, times.back(),
                        static_cast<long long>(watch.paintedPixels));
        cpu << threadCpuMs() - cpuStart;
        idle(15);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    return {times[times.size() / 2], times.back(), cpu[cpu.size() / 2], double(watch.paintedPixels) / count};
}

void placeCaretMid(QPlainTextEdit* edit, const QString& lineStart, bool atEnd)
{
    QTextBlock b = edit->document()->findBlockByNumber(edit->document()->blockCount() / 2);
    while (b.isValid() && !b.text().startsWith(lineStart))
        b = b.next();
    QTextCursor c(b);
    if (atEnd)
        c.movePosition(QTextCursor::EndOfBlock);
    edit->setTextCursor(c);
    edit->centerCursor();
    idle(30);
}

QKeyEvent press(Qt::Key key, const QString& text = {})
{
    return QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text);
}

// The phases are functions of their own so a profiler can be pointed at one of them, e.g.
// valgrind --tool=callgrind --toggle-collect='*typingPhase*' ./bench_editor 1 profile
[[gnu::noinline]] Stats typingPhase(QPlainTextEdit* edit)
{
    placeCaretMid(edit, QStringLiteral("A paragraph"), true);
    int letter = 0;
    return measureKeys(
        edit,
        [&] {
            const QChar ch(u'a' + (letter++ % 26));
            return press(Qt::Key(Qt::Key_A + (ch.unicode() - u'a')), QString(ch));
        },
        qEnvironmentVariableIntValue("PENLET_BENCH_KEYS") > 0
            ? qEnvironmentVariableIntValue("PENLET_BENCH_KEYS")
            : workload.typedKeys);
}

[[gnu::noinline]] Stats downPhase(QPlainTextEdit* edit)
{
    return measureKeys(
        edit, [] { return press(Qt::Key_Down); }, workload.downKeys);
}

struct Flips
{
    Stats backtickOpen;  // the third backtick at the start of a line: a fence up to the next closing one
    Stats backtickClose; // Backspace over it
    Stats tildeOpen; // "~~~" pasted at the start of a line: no "~~~" follows, so the rest of the file is code
    Stats tildeClose; // Ctrl+Z: the rest is prose again
};

Stats summary(QList<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back(), 0, 0};
}

[[gnu::noinline]] Flips fencePhase(QPlainTextEdit* edit)
{
    placeCaretMid(edit, QStringLiteral("Plain prose"), false);
    QList<double> open;
    QList<double> close;
    QList<double> tildeOpen;
    QList<double> tildeClose;
    const auto backtick = [] { return press(Qt::Key_QuoteLeft, QStringLiteral("`")); };
    const auto backspace = [] { return press(Qt::Key_Backspace); };
    QApplication::clipboard()->setText(QStringLiteral("~~~"));
    for (int cycle = 0; cycle < workload.fenceCycles; ++cycle) {
        measureKeys(edit, backtick, 2);
        open << measureKeys(edit, backtick, 1).median;
        close << measureKeys(edit, backspace, 1).median;
        measureKeys(edit, backspace, 2);
        idle(300); // let anything deferred finish before the next flip
        tildeOpen << measureKeys(
                         edit, [] { return QKeyEvent(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier); }, 1)
                         .median;
        idle(300);
        tildeClose << measureKeys(
                          edit, [] { return QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier); }, 1)
                          .median;
        idle(300);
    }
    return {summary(open), summary(close), summary(tildeOpen), summary(tildeClose)};
}

struct Result
{
    double openMs = 0;
    Stats type;
    Stats down;
    Flips flips;
    long memoryKb = 0;
    int updates = 0;        // onUpdate calls while typing
    bool textsAgree = true; // the last onUpdate text is the document
};

Result run(bool preview, const QString& doc, bool spelling = true)
{
    const long before = rssKb();
    QElapsedTimer t;
    t.start();
    QWidget* owner = nullptr;
    QPlainTextEdit* edit = nullptr;
    ReactiveEditor* editor = nullptr;
    QString latest; // what the owner keeps, as a save would
    int updates = 0;
    if (preview) {
        EditorSettings s;
        s.initialContent = doc;
        s.onUpdate = [&](const QString& text) {
            latest = text;
            ++updates;
        };
        if (!spelling)
            s.dictionaryPath.clear(); // measures the preview without the spelling decorator
        editor = new ReactiveEditor(s);
        owner = editor;
        edit = editor->view();
    } else {
        auto* plain = new QPlainTextEdit;
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(17);
        plain->setFont(f);
        plain->setPlainText(doc);
        owner = plain;
        edit = plain;
    }
    owner->resize(1000, 800);
    owner->show();
    {
        FrameWatch first(owner, edit->viewport());
        first.arm(&t);
        for (int spin = 0; first.frameDoneNs < 0 && spin < 1000; ++spin)
            QCoreApplication::processEvents();
    }
    const double openMs = t.nsecsElapsed() / 1e6;
    const long memory = rssKb() - before;
    Result r;
    r.openMs = openMs;
    r.memoryKb = memory;

    const QString phases = qEnvironmentVariable("PENLET_BENCH_PHASES", QStringLiteral("all"));
    edit->setFocus();
    if (phases != u"down")
        r.type = typingPhase(edit);
    else
        placeCaretMid(edit, QStringLiteral("A paragraph"), true);
    r.updates = updates;
    r.textsAgree = !editor || latest == editor->text();
    // PENLET_BENCH_PHASES=type or =down limits a run to one phase, PENLET_BENCH_KEYS=500 types
    // more (for a sampling profiler)
    if (phases == u"all" || phases == u"down")
        r.down = downPhase(edit);
    if (phases == u"all")
        r.flips = fencePhase(edit);
    r.textsAgree = r.textsAgree && (!editor || latest == editor->text());
    delete owner;
    QCoreApplication::processEvents();
    return r;
}

void print(const char* name, const Result& r)
{
    std::printf("  %-22s open %6.1f  type %5.2f (worst %5.2f)  Down %5.2f (worst %5.2f)  ``` %5.2f/%5.2f  "
                "~~~ %5.2f/%5.2f"
                " (worst %5.2f/%5.2f) ms  updates %d%s  memory +%ld KiB\n",
                name, r.openMs, r.type.median, r.type.worst, r.down.median, r.down.worst,
                r.flips.backtickOpen.median, r.flips.backtickClose.median, r.flips.tildeOpen.median,
                r.flips.tildeClose.median, r.flips.tildeOpen.worst, r.flips.tildeClose.worst, r.updates,
                r.textsAgree ? "" : " (TEXT DIFFERS)", r.memoryKb);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setCursorFlashTime(0);
    const bool smoke = penlet::bench::smokeRun(argc, argv);
    if (smoke)
        workload = {2000, 5, 5, 1};
    const int rounds = smoke ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString doc = makeDocument();
    if (argc > 2 && qstrcmp(argv[2], "profile") == 0) {
        // one live-preview run per round and nothing else, for a profiler
        const bool plain = argc > 3 && qstrcmp(argv[3], "plain") == 0;
        for (int round = 1; round <= rounds; ++round)
            print(plain ? "plain QPlainTextEdit" : "live preview", run(!plain, doc));
        return 0;
    }
    std::printf("document: %lld bytes, %lld lines\n", static_cast<long long>(doc.toUtf8().size()),
                static_cast<long long>(doc.count(u'\n') + 1));
    QList<double> typeRatios;
    QList<double> downRatios;
    bool textsAgree = true;
    for (int round = 1; round <= rounds; ++round) {
        const Result plain = run(false, doc);
        const Result preview = run(true, doc);
        const Result noSpell = run(true, doc, false);
        textsAgree = textsAgree && plain.textsAgree && preview.textsAgree && noSpell.textsAgree;
        std::printf("round %d\n", round);
        print("plain QPlainTextEdit", plain);
        print("live preview", preview);
        print("preview, no spelling", noSpell);
        std::printf("  typing cpu median: plain %.2f, preview %.2f, no spelling %.2f ms; repainted px per "
                    "key: plain %.0f, preview %.0f, no spelling %.0f\n",
                    plain.type.cpuMedian, preview.type.cpuMedian, noSpell.type.cpuMedian,
                    plain.type.pixelsPerKey, preview.type.pixelsPerKey, noSpell.type.pixelsPerKey);
        typeRatios << preview.type.median / plain.type.median;
        downRatios << preview.down.median / plain.down.median;
        std::printf("  typing ratio %.2fx, Down ratio %.2fx\n", typeRatios.back(), downRatios.back());
    }
    std::sort(typeRatios.begin(), typeRatios.end());
    std::sort(downRatios.begin(), downRatios.end());
    std::printf("median over %d rounds: typing ratio %.2fx, Down ratio %.2fx\n", rounds,
                typeRatios[typeRatios.size() / 2], downRatios[downRatios.size() / 2]);
    // An editor whose text drifted from what was typed is a fault, whatever the timings.
    return textsAgree ? 0 : 1;
}
