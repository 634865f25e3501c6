/*
 * Keeps the navigation pane state in memory and emits changed() on each setter call, except a
 * notes setting that leaves the flag as it was.
 */
#include "core/shell/NavigationState.h"

namespace penlet::shell {

NavigationState::NavigationState(QDate today, QObject* parent)
    : QObject(parent)
    , m_year(today.year())
    , m_month(today.month() - 1)
{
}

void NavigationState::setNotesExpanded(bool expanded)
{
    if (expanded == m_notesExpanded)
        return;
    m_notesExpanded = expanded;
    Q_EMIT changed();
}

void NavigationState::toggleTagExpanded(const QString& path)
{
    if (!m_expandedTags.remove(path))
        m_expandedTags.insert(path);
    Q_EMIT changed();
}

void NavigationState::setCalendarMonth(int year, int month)
{
    m_year = year;
    m_month = month;
    Q_EMIT changed();
}

} // namespace penlet::shell
