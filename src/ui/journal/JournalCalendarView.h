#pragma once

#include "core/editing/EntryPipeline.h"
#include "core/journal/JournalDates.h"
#include "core/journal/JournalDayOpener.h"
#include "core/lists/EntryActions.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace penlet::shell {
class NavigationState;
}

namespace penlet::ui {

class CalendarGrid;

// The journal section's calendar view in the list pane: the month kept in the navigation
// state, its dots from the journal dates, and pressing a day opens (or starts) that day's entry.
class JournalCalendarView : public QWidget
{
    Q_OBJECT

public:
    JournalCalendarView(editing::EntryPipelineContext context, QWidget* parent = nullptr);

    // Where the shown month lives; without one the view keeps its own.
    void setNavigationState(shell::NavigationState* navigation);
    CalendarGrid* grid() const { return m_grid; }
    journal::JournalDates& dates() { return m_dates; }
    // Opens the day as a press does; completes once the day is opened (tests, benchmarks).
    QCoro::Task<void> openDay(QString dayKey);

Q_SIGNALS:
    void entryChosen(const QString& id);

private:
    void showMonth(journal::CalendarMonth month);

    editing::EntryPipelineContext m_ctx;
    lists::EntryActions m_actions;
    journal::JournalDates m_dates;
    journal::JournalDayOpener m_opener;
    QPointer<shell::NavigationState> m_navigation;
    CalendarGrid* m_grid;
};

} // namespace penlet::ui
