/*
 * Shows one month as a header, a weekday row and a fixed pool of DayCells laid out seven to a row,
 * marking today, the selected day and days with entries. The grid never changes month on its own:
 * header steps come out as monthChangeRequested, and the owner answers with setMonth. Each setter
 * stores its value and calls refresh only when the value differs. refresh then redraws every cell
 * from m_month, m_dates, m_selected and m_today.
 */
#include "ui/journal/CalendarGrid.h"

#include "core/entries/EntryDates.h"
#include "ui/journal/DayCell.h"
#include "ui/journal/MonthHeader.h"

#include <QGridLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace penlet::ui {

CalendarGrid::CalendarGrid(QDate today, QWidget* parent)
    : QWidget(parent), m_today(today), m_month(journal::CalendarMonth::of(today)),
      m_header(new MonthHeader(16, this)), m_grid(new QGridLayout)
{
    setAccessibleName(u"Calendar"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(8);
    column->addWidget(m_header);
    column->addWidget(
        weekdayRow({u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s}, this));
    m_grid->setSpacing(4);
    column->addLayout(m_grid);
    column->addStretch(1);
    for (int i = 0; i < journal::PICKER_CELLS; ++i) {
        auto* cell = new DayCell(this);
        // Cell i goes to row i / 7 and column i % 7, so cell 9 sits in row 1, column 2.
        m_grid->addWidget(cell, i / 7, i % 7);
        m_cells.append(cell);
        connect(cell, &DayCell::clicked, this, [this, cell] {
            // Cells that pad the month carry an invalid date, so clicks on them emit nothing.
            if (cell->day().isValid())
                Q_EMIT dayPressed(entries::dateKey(cell->day()));
        });
    }
    connect(m_header, &MonthHeader::stepRequested, this,
            [this](int months) { Q_EMIT monthChangeRequested(m_month.stepped(months)); });
    refresh();
}

void CalendarGrid::setMonth(journal::CalendarMonth month)
{
    if (month == m_month)
        return;
    m_month = month;
    refresh();
}

void CalendarGrid::setDatesWithEntries(const QSet<QString>& dayKeys)
{
    if (dayKeys == m_dates)
        return;
    m_dates = dayKeys;
    refresh();
}

void CalendarGrid::setSelectedDay(const QString& dayKey)
{
    if (dayKey == m_selected)
        return;
    m_selected = dayKey;
    refresh();
}

QList<DayCell*> CalendarGrid::cells() const
{
    // Only the first m_shown cells belong to the shown weeks; refresh hides the rest.
    return m_cells.mid(0, m_shown);
}

void CalendarGrid::refresh()
{
    const QList<QDate> days = journal::calendarCells(m_month);
    const QString monthLabel = m_month.label();
    m_header->setLabel(monthLabel);
    m_shown = int(days.size());
    for (int i = 0; i < m_cells.size(); ++i) {
        DayCell* cell = m_cells[i];
        // Cells past the length of calendarCells' list get an invalid date, which also disables
        // them, and are hidden.
        if (i >= m_shown) {
            cell->setDay({}, {}, {});
            cell->setVisible(false);
            continue;
        }
        const QDate day = days[i];
        DayCell::Marks marks;
        QString name;
        if (day.isValid()) {
            const QString key = entries::dateKey(day);
            marks.selected = key == m_selected;
            marks.todayOutline = day == m_today;
            marks.dot = m_dates.contains(key);
            // The accessible name joins the day number and the month label, e.g. "14 " followed by
            // the label.
            name = QString::number(day.day()) + u' ' + monthLabel;
        }
        cell->setDay(day, marks, name);
        cell->setVisible(true);
    }
}

} // namespace penlet::ui
