/*
 * Wires a CalendarGrid to the journal data. JournalDates supplies the day keys with entries for
 * the shown month, and JournalDayOpener turns a pressed day into an entry id that is emitted as
 * entryChosen. With a NavigationState attached, month steps are written to it and its changed
 * signal brings them back through showMonth. Without one, steps go straight to showMonth, which
 * moves the grid and the dates' month together.
 */
#include "ui/journal/JournalCalendarView.h"

#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/shell/NavigationState.h"
#include "ui/journal/CalendarGrid.h"

#include <QtDebug>
#include <QVBoxLayout>

namespace penlet::ui {

JournalCalendarView::JournalCalendarView(editing::EntryPipelineContext context, QWidget* parent)
    : QWidget(parent), m_ctx(context),
      m_actions(context.localDb, context.app, context.changes, context.clock),
      m_dates(context.localDb, context.app, context.changes),
      m_opener(context.localDb, context.app, m_actions),
      m_grid(new CalendarGrid(context.clock.now().toLocalTime().date(), this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_grid);
    // Connected before the first read: a read the database answers at once completes inside
    // setMonth, before this constructor would otherwise be listening.
    connect(&m_dates, &journal::JournalDates::changed, this,
            [this] { m_grid->setDatesWithEntries(m_dates.datesWithEntries()); });
    m_dates.setMonth(m_grid->month());
    m_grid->setDatesWithEntries(m_dates.datesWithEntries());
    connect(m_grid, &CalendarGrid::monthChangeRequested, this, [this](journal::CalendarMonth month) {
        if (m_navigation)
            m_navigation->setCalendarMonth(month.year, month.month);
        else
            showMonth(month);
    });
    connect(m_grid, &CalendarGrid::dayPressed, this, [this](const QString& key) { openDay(key); });
}

void JournalCalendarView::setNavigationState(shell::NavigationState* navigation)
{
    // Drops every connection from the previous state to this view, so the view no longer follows
    // that state's month.
    if (m_navigation)
        disconnect(m_navigation, nullptr, this, nullptr);
    m_navigation = navigation;
    if (!navigation)
        return;
    const auto follow = [this] { showMonth({m_navigation->calendarYear(), m_navigation->calendarMonth()}); };
    connect(navigation, &shell::NavigationState::changed, this, follow);
    // Adopts the state's month at once rather than waiting for its next change.
    follow();
}

void JournalCalendarView::showMonth(journal::CalendarMonth month)
{
    m_grid->setMonth(month);
    m_dates.setMonth(month);
}

QCoro::Task<void> JournalCalendarView::openDay(QString dayKey)
{
    // The guard lets the coroutine check after the await that the view still exists before it
    // emits.
    QPointer<JournalCalendarView> self(this);
    try {
        auto opening = m_opener.openDay(dayKey);
        const std::optional<QString> id = co_await opening;
        if (self && id)
            Q_EMIT entryChosen(*id);
    } catch (const std::exception& e) {
        // The selection stays as it was; the day is free for another press.
        qWarning() << "Failed to open journal day:" << errorMessage(e);
    }
}

} // namespace penlet::ui
