#pragma once

// The shared benchmark library (bench/search/corpus.mjs: ~1.6 KB Markdown entries with nested tags)
// and the memory figures benchmarks report beside their timings. Header-only: each benchmark is
// one executable. PENLET_BENCH_ENTRIES sets the size (default 10000); PENLET_BENCH_CORPUS names a
// ready JSONL file instead of running node.

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

#include <malloc.h>

#include <optional>

namespace penlet::bench {

struct CorpusEntry
{
    QString type; // "journal" or "note"
    std::optional<QString> date;
    QString body;
};

inline int corpusSize()
{
    const int n = qEnvironmentVariableIntValue("PENLET_BENCH_ENTRIES");
    return n > 0 ? n : 10000;
}

inline QByteArray corpusLines(const QString& script)
{
    const QString path = qEnvironmentVariable("PENLET_BENCH_CORPUS");
    if (!path.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        return file.readAll();
    }
    QProcess node;
    node.start(QStringLiteral("node"), {script, QString::number(corpusSize())});
    if (!node.waitForFinished(120000) || node.exitCode() != 0)
        qFatal("node corpus.mjs failed");
    return node.readAllStandardOutput();
}

inline QList<CorpusEntry> corpusEntries(const QString& script)
{
    QList<CorpusEntry> entries;
    for (const QByteArray& line : corpusLines(script).split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QJsonValue date = o.value(QStringLiteral("date"));
        entries.append({o.value(QStringLiteral("type")).toString(),
                        date.isString() ? std::optional<QString>(date.toString()) : std::nullopt,
                        o.value(QStringLiteral("body")).toString()});
    }
    return entries;
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in MB.
inline double statusMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

inline double residentMb()
{
    return statusMb("VmRSS");
}

// The peak resident memory since the last resetPeakResident() (or since the start).
inline double peakResidentMb()
{
    return statusMb("VmHWM");
}

// Lets the next peakResidentMb() describe only what runs from now on (Linux: clear_refs 5). Freed
// heap is handed back first, else the peak hides inside what earlier work left resident.
inline void resetPeakResident()
{
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace penlet::bench
