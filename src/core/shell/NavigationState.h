/*
 * Declares the pane state (the notes group flag, the set of expanded tag paths and the month the
 * calendar shows) with one changed() signal for all of them.
 */
#pragma once

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>

namespace penlet::shell {

// What the navigation pane has open; in memory only, fresh at every start.
class NavigationState : public QObject
{
    Q_OBJECT

public:
    // today only seeds the calendar month, so a fixed date gives a fixed starting month.
    explicit NavigationState(QDate today = QDate::currentDate(), QObject* parent = nullptr);

    bool notesExpanded() const { return m_notesExpanded; }
    const QSet<QString>& expandedTags() const { return m_expandedTags; }
    int calendarYear() const { return m_year; }
    int calendarMonth() const { return m_month; } // 0-based

    void toggleNotesExpanded() { setNotesExpanded(!m_notesExpanded); }
    void setNotesExpanded(bool expanded);
    void toggleTagExpanded(const QString& path);
    void setCalendarMonth(int year, int month);

Q_SIGNALS:
    void changed();

private:
    bool m_notesExpanded = false;
    QSet<QString> m_expandedTags;
    int m_year;
    int m_month;
};

} // namespace penlet::shell
