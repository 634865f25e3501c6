/*
 * Turns a zip archive into a PreparedImport: members are unpacked, the manifest and daily-note
 * dates are read from them, each member is parsed in parallel by the parser chooseParser picks,
 * and the results are folded in archive order into files, an item total and skips by reason.
 * parseMember sends one member to its format's parser.
 */
#include "core/transfer/ImportPreparation.h"

#include "core/entries/TextTrim.h"
#include "core/transfer/DailyNotes.h"
#include "core/transfer/ParallelFor.h"
#include "core/transfer/Parsers.h"
#include "core/transfer/ZipReader.h"

#include <variant>

using namespace Qt::StringLiterals;

namespace penlet::transfer {
namespace {

// Members handed to a worker at a time.
constexpr qsizetype PARSE_BATCH = 8;

} // namespace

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
    // Reached only for a kind outside the listed enumerators; it counts as a parse error without
    // detail.
    return ParseOutcome::failed(SkipReason::ParseError, {});
}

PreparedImport prepareImport(QByteArrayView zipBytes, QThreadPool* pool)
{
    PreparedImport prepared;
    QList<ArchiveMember> members = readZipBytes(zipBytes);
    prepared.manifest = findManifest(members);
    prepared.dailyDateOf = detectDailyNotes(members);

    // Members parse independently, in parallel; what they yield is recorded in archive order.
    QList<std::variant<SkipReason, ParseOutcome>> outcomes(members.size());
    // Each worker writes only its own slot through this pointer, so no lock is needed; the list is
    // sized before the loop and never resized during it.
    auto* parsed = outcomes.data();
    parallelFor(pool, members.size(), PARSE_BATCH, [&](qsizetype i) {
        const ParserChoice choice = chooseParser(members.at(i), prepared.manifest);
        if (const auto* skip = std::get_if<SkipReason>(&choice)) {
            parsed[i] = *skip;
            return;
        }
        ParseOutcome outcome = parseMember(members.at(i), std::get<ParserKind>(choice));
        // Items with a blank body are dropped here, so a member made only of them ends as
        // EmptyAfterParse in the loop below.
        outcome.items.removeIf(
            [](const ImportItem& item) { return entries::trimBlank(item.body).isEmpty(); });
        parsed[i] = std::move(outcome);
    });

    for (qsizetype i = 0; i < members.size(); ++i) {
        ArchiveMember& member = members[i];
        if (const auto* skip = std::get_if<SkipReason>(&outcomes.at(i))) {
            prepared.skips.add(*skip, member.path);
            continue;
        }
        ParseOutcome& outcome = std::get<ParseOutcome>(outcomes[i]);
        if (outcome.failure) {
            prepared.skips.add(*outcome.failure, member.path);
            continue;
        }
        if (outcome.items.isEmpty()) {
            prepared.skips.add(SkipReason::EmptyAfterParse, member.path);
            continue;
        }
        // Counted only without a manifest and when the member yields exactly one note, the same
        // conditions under which ImportPlan turns such a note into a journal entry.
        if (!prepared.manifest && prepared.dailyDateOf.contains(member.path) && outcome.items.size() == 1 &&
            outcome.items.first().type == u"note"_s)
            ++prepared.dailyMatchCount;
        // The total counts items, not files; one member may yield several items.
        prepared.total += static_cast<int>(outcome.items.size());
        // The items hold everything the import needs; the raw bytes need not stay in memory.
        member.data = QByteArray();
        // The member is moved out; members is not read again after this loop.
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
