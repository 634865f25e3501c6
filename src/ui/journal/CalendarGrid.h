#pragma once

#include "core/journal/CalendarMonth.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QWidget>

class QGridLayout;

namespace penlet::ui {

class DayCell;
class MonthHeader;

// The journal's month calendar: the month header with its steps, the weekday names from Monday,
// and four to six week rows of days. Today carries an outline, days with entries a dot (not on
// the selected day). Pressing a day hands its key ("YYYY-MM-DD") on.
class CalendarGrid : public QWidget
{
    Q_OBJECT

public:
    explicit CalendarGrid(QDate today = QDate::currentDate(), QWidget* parent = nullptr);

    void setMonth(journal::CalendarMonth month);
    journal::CalendarMonth month() const { return m_month; }
    void setDatesWithEntries(const QSet<QString>& dayKeys);
    // The list pane passes none.
    void setSelectedDay(const QString& dayKey);

    MonthHeader* header() const { return m_header; }
    // The shown week rows' cells, empty ones included (tests).
    QList<DayCell*> cells() const;

Q_SIGNALS:
    void dayPressed(const QString& dayKey);
    void monthChangeRequested(journal::CalendarMonth month);

private:
    void refresh();

    QDate m_today;
    journal::CalendarMonth m_month;
    QSet<QString> m_dates;
    QString m_selected;
    MonthHeader* m_header;
    QGridLayout* m_grid;
    QList<DayCell*> m_cells; // six rows' worth, the unused ones hidden
    int m_shown = 0;
};

} // namespace penlet::ui
