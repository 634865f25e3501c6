#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace penlet::transfer {

// The keys of a front-matter block: each "key: value" line (key = a letter or "_", then letters,
// digits, "_" or "-"; lower-cased), and for every key with an empty value the items of the block
// list under it (lines of blanks, "-", blanks and the item). A later key overwrites an earlier one.
struct FrontmatterFields
{
    QHash<QString, QString> values;
    QHash<QString, QStringList> blockLists;

    // A tag-like key as a list: "[a, 'b']" split at commas (each part trimmed and unquoted, empty
    // ones dropped), an empty value's block list, or the single value. Absent key: empty.
    QStringList list(const QString& key) const;
};

FrontmatterFields readFrontmatterFields(const QStringList& lines);

struct Frontmatter
{
    std::optional<QString> title; // non-empty when present
    QStringList tags;             // slugs, "#" removed
    QString body;
};

// The generic front matter of Markdown files ("title", "tags"/"tag"); without a block the body is
// the whole text and there is no title or tag.
Frontmatter stripFrontmatter(const QString& text);

// Slugs of tag values: a leading "#" dropped, slugified, empty results dropped.
QStringList slugifyTags(const QStringList& values);

} // namespace penlet::transfer
