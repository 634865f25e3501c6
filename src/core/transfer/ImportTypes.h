#pragma once

#include "core/transfer/ArchiveMember.h"
#include "core/transfer/Manifest.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace penlet::transfer {

// Why a member (or one of its items) was not imported, in the order of the sheet's table.
enum class SkipReason {
    TooLarge,
    UnsupportedExt,
    UnknownJsonFormat,
    ManifestSkipped,
    AttachmentNotImported,
    EmptyAfterParse,
    MalformedFrontmatter,
    ParseError,
};

// "too_large", "unsupported_ext", …
QString skipReasonName(SkipReason reason);
// "too large (>5 MB)", "unsupported file type", … (follows the count in the sheet's lists)
QString skipReasonLabel(SkipReason reason);

// What a parser yields: one future entry.
struct ImportItem
{
    QString type; // "note" or "journal"
    QString body;
    QStringList tags; // slugs
    std::optional<QString> date;

    friend bool operator==(const ImportItem&, const ImportItem&) = default;
};

// A parser's answer: its items, or the reason it failed (`detail` names the failure, e.g.
// "dayone_invalid_json", for logs and tests).
struct ParseOutcome
{
    QList<ImportItem> items;
    std::optional<SkipReason> failure;
    QString detail;

    static ParseOutcome failed(SkipReason reason, QString detail) { return {{}, reason, std::move(detail)}; }
};

struct SkipGroup
{
    SkipReason reason;
    QStringList paths;
};

// Skips in the order their reasons first occurred.
class SkipList
{
public:
    void add(SkipReason reason, const QString& path);
    const QList<SkipGroup>& groups() const { return m_groups; }
    qsizetype total() const;

private:
    QList<SkipGroup> m_groups;
};

struct ImportFile
{
    ArchiveMember member;
    QList<ImportItem> items;
};

struct PreparedImport
{
    std::optional<Manifest> manifest;
    QList<ImportFile> files;
    SkipList skips;
    QHash<QString, QString> dailyDateOf; // member path → noon UTC of its day
    int dailyMatchCount = 0;
    int total = 0;
    int fileCount() const { return static_cast<int>(files.size()); }
};

struct PreflightSummary
{
    int total = 0;
    int fileCount = 0;
    int dailyMatches = 0;
    bool hasManifest = false;
    std::optional<Manifest> manifest;
    SkipList skips;
};

struct SkipCount
{
    SkipReason reason;
    int count = 0;
};

struct ImportResult
{
    int imported = 0;
    int skipped = 0;
    int total = 0;
    bool cancelled = false;
    QList<SkipCount> skipsByReason;
};

} // namespace penlet::transfer
