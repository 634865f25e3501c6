#include "core/transfer/ImportRunner.h"

#include "core/bridge/Connection.h"
#include "core/entries/TextTrim.h"
#include "core/store/EntryRepository.h"
#include "core/store/TagIndex.h"
#include "core/transfer/MarkdownReading.h"
#include "core/transfer/TextHelpers.h"

using namespace Qt::StringLiterals;

namespace penlet::transfer {
namespace {

QStringList withoutDuplicates(const QStringList& tags)
{
    QStringList unique;
    for (const QString& tag : tags) {
        if (!unique.contains(tag))
            unique << tag;
    }
    return unique;
}

QString trimEnd(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && entries::isBlank(text.at(end - 1)))
        --end;
    return text.left(end);
}

// The stored body: the item's text, then its tags as a line of hashtags, then one line break.
QString finalBody(const QString& body, const QStringList& tags)
{
    QString text = trimEnd(body);
    if (!tags.isEmpty())
        text += u"\n\n#"_s + tags.join(u" #"_s);
    return text + u'\n';
}

} // namespace

ImportResult runImport(bridge::Connection& db, const Clock& clock, const PreparedImport& prepared,
                       const ImportOptions& options)
{
    SkipList skips = prepared.skips;
    ImportResult result;
    result.total = prepared.total;
    const auto cancelled = [&] { return options.cancel && options.cancel->load(); };

    for (const ImportFile& file : prepared.files) {
        if (cancelled()) {
            result.cancelled = true;
            break;
        }
        const QString& path = file.member.path;
        const QString folderTag = prepared.manifest ? QString() : pathToTag(parentDir(path));
        const bool asDailyJournal = !prepared.manifest && options.dailyChoice == DailyChoice::Journal &&
                                    prepared.dailyDateOf.contains(path) && file.items.size() == 1 &&
                                    file.items.first().type == u"note"_s;
        for (const ImportItem& item : file.items) {
            if (cancelled()) {
                result.cancelled = true;
                break;
            }
            QString type = item.type;
            std::optional<QString> date = item.date;
            if (asDailyJournal) {
                type = u"journal"_s;
                date = prepared.dailyDateOf.value(path);
            }
            QStringList tags = item.tags;
            if (!folderTag.isEmpty())
                tags << folderTag;
            tags = withoutDuplicates(tags);
            const QString body = finalBody(item.body, tags);
            if (entries::trimBlank(body).isEmpty()) {
                skips.add(SkipReason::EmptyAfterParse, path);
                continue;
            }
            try {
                db.transaction([&] {
                    const store::EntryRecord entry =
                        store::createEntry(db, clock, date, type, options.masterKey);
                    store::updateEntryContent(db, clock, entry.id, body, options.masterKey);
                    const QStringList indexed = withoutDuplicates(tags + hashtagsOf(body));
                    if (!indexed.isEmpty())
                        store::updateEntryTags(db, entry.id, indexed);
                });
            } catch (const std::exception&) {
                skips.add(SkipReason::ParseError, path);
                continue;
            }
            ++result.imported;
            if (options.onProgress)
                options.onProgress(result.imported, result.total);
        }
        if (result.cancelled)
            break;
    }

    for (const SkipGroup& group : skips.groups()) {
        if (!group.paths.isEmpty()) {
            result.skipsByReason.append(SkipCount{group.reason, static_cast<int>(group.paths.size())});
            result.skipped += static_cast<int>(group.paths.size());
        }
    }
    return result;
}

} // namespace penlet::transfer
