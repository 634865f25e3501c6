#pragma once

#include <QStringView>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// The fields of an index document and the arithmetic that ranks them. Kept in one place so the
// index, its tests and the benchmark agree on every constant.
namespace penlet::search {

enum class Field : std::uint8_t { Title = 0, Content = 1, Tags = 2 };
inline constexpr int FIELD_COUNT = 3;

inline constexpr std::array<double, FIELD_COUNT> FIELD_BOOST{4.0, 1.0, 2.0};

// The names a result gives the fields it matched in.
inline QStringView fieldName(Field field)
{
    switch (field) {
    case Field::Title:
        return u"title";
    case Field::Content:
        return u"content";
    case Field::Tags:
        return u"tags";
    }
    return {};
}

// BM25+ parameters.
inline constexpr double BM25_K = 1.2;
inline constexpr double BM25_B = 0.7;
inline constexpr double BM25_D = 0.5;

inline constexpr int DEFAULT_RESULT_LIMIT = 30;
inline constexpr int MAX_EDIT_DISTANCE = 6;

// How many edits a query term of `length` UTF-16 code units tolerates: 0.2 × length, rounded
// half up, at most MAX_EDIT_DISTANCE.
inline int maxEditDistance(qsizetype length)
{
    return static_cast<int>(std::min<double>(MAX_EDIT_DISTANCE, std::floor(0.2 * double(length) + 0.5)));
}

// n documents of N hold the term in the field.
inline double inverseDocumentFrequency(double totalDocuments, double matchingDocuments)
{
    return std::log(1.0 + (totalDocuments - matchingDocuments + 0.5) / (matchingDocuments + 0.5));
}

// The BM25+ term of one field: d + tf (k + 1) / (tf + k (1 − b + b × length / average)).
inline double termSaturation(double termFrequency, double fieldLength, double averageFieldLength)
{
    const double relative = averageFieldLength > 0 ? fieldLength / averageFieldLength : 0.0;
    return BM25_D +
           termFrequency * (BM25_K + 1.0) / (termFrequency + BM25_K * (1.0 - BM25_B + BM25_B * relative));
}

// An index term of `termLength` reached because it begins with a shorter query term.
inline double prefixWeight(qsizetype termLength, qsizetype queryLength)
{
    const double length = double(termLength);
    const double extra = double(termLength - queryLength);
    return 0.375 * length / (length + 0.3 * extra);
}

// An index term of `termLength` reached within `distance` edits of the query term.
inline double fuzzyWeight(qsizetype termLength, int distance)
{
    const double length = double(termLength);
    return 0.45 * length / (length + double(distance));
}

} // namespace penlet::search
