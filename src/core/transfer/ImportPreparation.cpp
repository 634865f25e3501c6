#include "core/transfer/ImportPreparation.h"

#include "core/entries/TextTrim.h"
#include "core/transfer/DailyNotes.h"
#include "core/transfer/Parsers.h"
#include "core/transfer/ZipReader.h"

using namespace Qt::StringLiterals;

namespace penlet::transfer {

ParseOutcome parseMember(const ArchiveMember& member, ParserKind kind)
{
    switch (kind) {
    case ParserKind::Native:
        return parsePenletNativeFile(member);
    case ParserKind::Markdown:
        return parseMarkdownFile(member);
    case ParserKind::DayOne:
        return parseDayOneJson(member);
    case ParserKind::StandardNotes:
        return parseStandardNotesJson(member);
    case ParserKind::Html:
        return parseHtmlFile(member);
    case ParserKind::Enex:
        return parseEnexFile(member);
    }
    return ParseOutcome::failed(SkipReason::ParseError, {});
}

PreparedImport prepareImport(QByteArrayView zipBytes)
{
    PreparedImport prepared;
    QList<ArchiveMember> members = readZipBytes(zipBytes);
    prepared.manifest = findManifest(members);
    prepared.dailyDateOf = detectDailyNotes(members);

    for (ArchiveMember& member : members) {
        const ParserChoice choice = chooseParser(member, prepared.manifest);
        if (const auto* skip = std::get_if<SkipReason>(&choice)) {
            prepared.skips.add(*skip, member.path);
            continue;
        }
        ParseOutcome outcome = parseMember(member, std::get<ParserKind>(choice));
        if (outcome.failure) {
            prepared.skips.add(*outcome.failure, member.path);
            continue;
        }
        outcome.items.removeIf(
            [](const ImportItem& item) { return entries::trimBlank(item.body).isEmpty(); });
        if (outcome.items.isEmpty()) {
            prepared.skips.add(SkipReason::EmptyAfterParse, member.path);
            continue;
        }
        if (!prepared.manifest && prepared.dailyDateOf.contains(member.path) && outcome.items.size() == 1 &&
            outcome.items.first().type == u"note"_s)
            ++prepared.dailyMatchCount;
        prepared.total += static_cast<int>(outcome.items.size());
        // The items hold everything the import needs; the raw bytes need not stay in memory.
        member.data = QByteArray();
        prepared.files.append(ImportFile{std::move(member), std::move(outcome.items)});
    }
    return prepared;
}

PreflightSummary buildPreflightSummary(const PreparedImport& prepared)
{
    return PreflightSummary{prepared.total,          prepared.fileCount(), prepared.dailyMatchCount,
                            bool(prepared.manifest), prepared.manifest,    prepared.skips};
}

} // namespace penlet::transfer
