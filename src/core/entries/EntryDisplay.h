#pragma once

#include <QString>
#include <QStringView>

// The texts a list row or card shows for an entry; the widgets only lay them out.
namespace penlet::entries {

struct EntryTextLimits
{
    int title;
    int subtitle;
};

inline constexpr EntryTextLimits LIST_ROW_TEXT_LIMITS{60, 80};
inline constexpr EntryTextLimits CARD_TEXT_LIMITS{80, 120};

inline constexpr QStringView UNTITLED_LABEL = u"Untitled";

// Text longer than limit keeps its first limit UTF-16 units and gains "..."; a surrogate pair
// at the cut is dropped whole rather than split.
QString truncateForDisplay(const QString& text, int limit);

// The title as shown: "Untitled" when empty, otherwise cut after limit.
QString displayTitle(const QString& title, int limit);

// The subtitle as shown, cut after limit; empty means no second line.
QString displaySubtitle(const QString& subtitle, int limit);

// The accessible label of a row or card: the shown title, then ". " and the shown subtitle when
// there is one.
QString entryAccessibleLabel(const QString& shownTitle, const QString& shownSubtitle);

// The lead column of a dated entry: "TUE" and "14" (local day), or "-" and "-" when the date
// cannot be read.
struct DayBadge
{
    QString weekday;
    QString day;
};
DayBadge entryDayBadge(const QString& date);

} // namespace penlet::entries
