#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace penlet::search {

// An index term a result matched, and the fields ("title", "content", "tags") it occurs in there.
struct MatchedTerm
{
    QString term;
    QStringList fields;

    friend bool operator==(const MatchedTerm&, const MatchedTerm&) = default;
};

struct SearchResult
{
    QString id;
    QString title; // empty when the body has none
    QString entryType = QStringLiteral("note");
    std::optional<QString> date;
    QString updatedAt;
    double score = 0;
    QList<MatchedTerm> match; // in query order: exact, then prefix, then fuzzy matches
    std::optional<QString> firstTerm;
};

} // namespace penlet::search
