#pragma once

#include <QStringView>

// Edit distance as fuzzy search counts it: insertions, deletions and substitutions of UTF-16
// code units, each costing one.
namespace penlet::search {

// The distance between a and b when it is at most `maxDistance`, otherwise maxDistance + 1.
// Only a band of 2 × maxDistance + 1 cells per row is computed.
int boundedLevenshtein(QStringView a, QStringView b, int maxDistance);

} // namespace penlet::search
