/*
 * Turns each skip reason into a fixed snake_case key or a human label, and collects skipped member
 * paths grouped by reason. SkipList keeps one group per reason, in the order that reason first
 * arrives, and total() sums the paths across all groups.
 */
#include "core/transfer/ImportTypes.h"

using namespace Qt::StringLiterals;

namespace penlet::transfer {

// Every enumerator has its own case, so a new reason needs a case here and in skipReasonLabel, or
// it falls through to the empty string below.
QString skipReasonName(SkipReason reason)
{
    switch (reason) {
    case SkipReason::TooLarge:
        return u"too_large"_s;
    case SkipReason::UnsupportedExt:
        return u"unsupported_ext"_s;
    case SkipReason::UnknownJsonFormat:
        return u"unknown_json_format"_s;
    case SkipReason::ManifestSkipped:
        return u"manifest_skipped"_s;
    case SkipReason::AttachmentNotImported:
        return u"attachment_not_imported"_s;
    case SkipReason::EmptyAfterParse:
        return u"empty_after_parse"_s;
    case SkipReason::MalformedFrontmatter:
        return u"malformed_frontmatter"_s;
    case SkipReason::ParseError:
        return u"parse_error"_s;
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; the
    // caller then gets an empty string.
    return {};
}

QString skipReasonLabel(SkipReason reason)
{
    switch (reason) {
    case SkipReason::TooLarge:
        return u"too large (>5 MB)"_s;
    case SkipReason::UnsupportedExt:
        return u"unsupported file type"_s;
    case SkipReason::UnknownJsonFormat:
        return u"JSON file in unrecognised format"_s;
    case SkipReason::ManifestSkipped:
        return u"manifest"_s;
    case SkipReason::AttachmentNotImported:
        return u"attachment (image/audio/PDF)"_s;
    case SkipReason::EmptyAfterParse:
        return u"empty after parsing"_s;
    case SkipReason::MalformedFrontmatter:
        return u"malformed frontmatter"_s;
    case SkipReason::ParseError:
        return u"parse error"_s;
    }
    return {};
}

// A linear scan over at most one group per reason. A repeated path is appended again, not merged.
// Example: add(TooLarge, "a"), add(ParseError, "b"), add(TooLarge, "c") gives [TooLarge: a, c]
// then [ParseError: b].
void SkipList::add(SkipReason reason, const QString& path)
{
    for (SkipGroup& group : m_groups) {
        if (group.reason == reason) {
            group.paths << path;
            return;
        }
    }
    m_groups.append(SkipGroup{reason, {path}});
}

// Counts paths rather than groups, so the example above totals 3.
qsizetype SkipList::total() const
{
    qsizetype sum = 0;
    for (const SkipGroup& group : m_groups)
        sum += group.paths.size();
    return sum;
}

} // namespace penlet::transfer
