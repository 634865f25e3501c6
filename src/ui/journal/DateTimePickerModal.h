#pragma once

#include "core/journal/CalendarMonth.h"

#include "ui/common/ModalCard.h"

#include <QDateTime>
#include <QList>

#include <functional>

class QLabel;
class QToolButton;

namespace penlet {
class Clock;
}

namespace penlet::ui {

class DayCell;
class MonthHeader;

// "Edit date & time": a modal card over a dimmed backdrop with a six-week day grid, a 12-hour
// time list in 5-minute steps, AM/PM and "Today". The working value starts from the entry's date
// (or now); "Save" hands it on as a UTC ISO instant, "Cancel", the backdrop and Escape drop it.
class DateTimePickerModal : public ModalCard
{
    Q_OBJECT

public:
    using SaveHandler = std::function<void(QString)>;
    using CancelHandler = std::function<void()>;

    // Opens over `window`; the dialog deletes itself when closed.
    static DateTimePickerModal* open(QWidget* window, const QString& entryDate, const Clock& clock,
                                     SaveHandler onSave, CancelHandler onCancel = {});

    const QDateTime& value() const { return m_value; }
    journal::CalendarMonth shownMonth() const { return m_month; }
    bool timeListOpen() const { return m_timeOpen; }
    const QList<DayCell*>& dayCells() const { return m_cells; }

    void save();
    void cancel();

protected:
    void dismiss() override { cancel(); }
    void placePanel() override;

private:
    DateTimePickerModal(QWidget* window, const QString& entryDate, const Clock& clock, SaveHandler onSave,
                        CancelHandler onCancel);
    QWidget* buildTimeList();
    void setValue(const QDateTime& value, bool showItsMonth);
    void refresh();
    void restyle();
    void finish();

    const Clock& m_clock;
    SaveHandler m_onSave;
    CancelHandler m_onCancel;
    QDateTime m_value;
    journal::CalendarMonth m_month;
    bool m_timeOpen = false;

    QWidget* m_panel; // the card
    QLabel* m_title;
    MonthHeader* m_header;
    QList<DayCell*> m_cells;
    QLabel* m_timeLabel;
    QToolButton* m_time;
    QToolButton* m_am;
    QToolButton* m_pm;
    QToolButton* m_today;
    QWidget* m_timeList;
    QList<QLabel*> m_columnTitles;
    QList<QToolButton*> m_hours;
    QList<QToolButton*> m_minutes;
    QToolButton* m_cancel;
    QToolButton* m_save;
};

} // namespace penlet::ui
