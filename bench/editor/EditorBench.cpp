// Prints open time, keystroke-to-repainted-frame and memory for the live-preview editor and for
// a plain QPlainTextEdit on the same generated 1 MB / 20,000-line Markdown document.
// Run offscreen: QT_QPA_PLATFORM=offscreen ./bench_editor
#include "ui/editor/EditorView.h"
#include "ui/editor/ReactiveEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPaintEvent>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace penlet::ui::editor;

namespace {

QString makeDocument()
{
    const QStringList pool = {
        QStringLiteral("# Heading number %1 with a #tag/sub"),
        QStringLiteral("A paragraph line %1 with **bold words**, `inline code`, a [link](https://example.com/%1) and ==marked== text that runs on."),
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
    lines.reserve(20000);
    int i = 0;
    while (lines.size() < 20000) {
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

class PaintWatch : public QObject
{
public:
    bool painted = false;
    qint64 paintedPixels = 0; // area repainted, to see whether a keystroke repaints the whole view

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            painted = true;
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                paintedPixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

struct Stats
{
    double median = 0;
    double worst = 0;
    double cpuMedian = 0;   // thread CPU time of the same span
    double pixelsPerKey = 0; // repainted area per keystroke, in view pixels
};

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

Stats measureKeys(QPlainTextEdit* edit, const std::function<QKeyEvent()>& makeKey, int count)
{
    PaintWatch watch;
    edit->viewport()->installEventFilter(&watch);
    QList<double> times;
    QList<double> cpu;
    for (int i = 0; i < count; ++i) {
        watch.painted = false;
        QElapsedTimer t;
        t.start();
        const double cpuStart = threadCpuMs();
        QKeyEvent key = makeKey();
        QApplication::sendEvent(edit, &key);
        QKeyEvent release(QEvent::KeyRelease, key.key(), key.modifiers(), key.text());
        QApplication::sendEvent(edit, &release);
        for (int spin = 0; !watch.painted && spin < 1000; ++spin)
            QCoreApplication::processEvents();
        times << t.nsecsElapsed() / 1e6;
        cpu << threadCpuMs() - cpuStart;
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 15)
            QCoreApplication::processEvents();
    }
    edit->viewport()->removeEventFilter(&watch);
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    return {times[times.size() / 2], times.back(), cpu[cpu.size() / 2], double(watch.paintedPixels) / count};
}

void placeCaretMid(QPlainTextEdit* edit)
{
    QTextBlock b = edit->document()->findBlockByNumber(10000);
    while (b.isValid() && !b.text().startsWith(QStringLiteral("A paragraph")))
        b = b.next();
    QTextCursor c(b);
    c.movePosition(QTextCursor::EndOfBlock);
    edit->setTextCursor(c);
    edit->centerCursor();
    QCoreApplication::processEvents();
}

struct Result
{
    double openMs;
    Stats type;
    Stats down;
    long memoryKb;
};

Result run(bool preview, const QString& doc, bool spelling = true)
{
    const long before = rssKb();
    QElapsedTimer t;
    t.start();
    QWidget* owner = nullptr;
    QPlainTextEdit* edit = nullptr;
    if (preview) {
        EditorSettings s;
        s.initialContent = doc;
        if (!spelling)
            s.dictionaryPath.clear(); // measures the preview without the spelling decorator
        auto* e = new ReactiveEditor(s);
        owner = e;
        edit = e->view();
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
    PaintWatch first;
    edit->viewport()->installEventFilter(&first);
    for (int spin = 0; !first.painted && spin < 1000; ++spin)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const double openMs = t.nsecsElapsed() / 1e6;
    edit->viewport()->removeEventFilter(&first);
    const long memory = rssKb() - before;

    edit->setFocus();
    placeCaretMid(edit);
    int letter = 0;
    const Stats type = measureKeys(edit, [&] {
        const QChar ch(u'a' + (letter++ % 26));
        return QKeyEvent(QEvent::KeyPress, Qt::Key_A + (ch.unicode() - u'a'), Qt::NoModifier, QString(ch));
    }, 50);
    const Stats down = measureKeys(edit, [] { return QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier); }, 50);
    delete owner;
    QCoreApplication::processEvents();
    return {openMs, type, down, memory};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setCursorFlashTime(0);
    const QString doc = makeDocument();
    std::printf("document: %lld bytes, %lld lines\n", static_cast<long long>(doc.toUtf8().size()),
                static_cast<long long>(doc.count(u'\n') + 1));
    for (int round = 1; round <= 2; ++round) {
        const Result plain = run(false, doc);
        const Result preview = run(true, doc);
        const Result noSpell = run(true, doc, false);
        std::printf("round %d\n", round);
        std::printf("  %-22s open %7.1f ms  type median %5.2f worst %5.2f ms  Down median %5.2f worst %5.2f ms  memory +%ld KiB\n",
                    "plain QPlainTextEdit", plain.openMs, plain.type.median, plain.type.worst, plain.down.median,
                    plain.down.worst, plain.memoryKb);
        std::printf("  %-22s open %7.1f ms  type median %5.2f worst %5.2f ms  Down median %5.2f worst %5.2f ms  memory +%ld KiB\n",
                    "live preview", preview.openMs, preview.type.median, preview.type.worst, preview.down.median,
                    preview.down.worst, preview.memoryKb);
        std::printf("  %-22s open %7.1f ms  type median %5.2f worst %5.2f ms  Down median %5.2f worst %5.2f ms\n",
                    "preview, no spelling", noSpell.openMs, noSpell.type.median, noSpell.type.worst, noSpell.down.median,
                    noSpell.down.worst);
        std::printf("  typing cpu median: plain %.2f, preview %.2f, no spelling %.2f ms; repainted px per key: plain %.0f, preview %.0f, no spelling %.0f\n",
                    plain.type.cpuMedian, preview.type.cpuMedian, noSpell.type.cpuMedian, plain.type.pixelsPerKey,
                    preview.type.pixelsPerKey, noSpell.type.pixelsPerKey);
        std::printf("  typing ratio %.2fx, Down ratio %.2fx\n", preview.type.median / plain.type.median,
                    preview.down.median / plain.down.median);
    }
    return 0;
}
