/*
 * Builds and runs the date-and-time card: a month grid of DayCells, a time button that toggles a
 * two-column hour and minute list, AM/PM and Today buttons, and Cancel and Save. Every control
 * edits one working QDateTime, m_value, through setValue. refresh then redraws all controls from
 * m_value and the shown month m_month, so the widgets keep only what refresh sets. The shown month
 * moves on its own with the header steps, and day clicks and Today also jump it to the new value's
 * month. Save converts m_value with journal::toSavedDate for the save handler, Cancel and dismiss
 * call the cancel handler, and both close the card through finish.
 */
#include "ui/journal/DateTimePickerModal.h"

#include "core/common/Clock.h"
#include "core/journal/PickerTime.h"
#include "ui/journal/DayCell.h"
#include "ui/journal/MonthHeader.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace penlet::ui {

namespace {

constexpr int PANEL_WIDTH = 340;

// Pads to two digits, e.g. 5 becomes "05" and 12 stays "12".
QString twoDigits(int n)
{
    return u"%1"_s.arg(n, 2, 10, QLatin1Char('0'));
}

QToolButton* plainButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

// One scrolling column of the time list under its title.
QWidget* timeColumn(QLabel* title, const QList<QToolButton*>& items, QWidget* parent)
{
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* scroll = new QScrollArea(column);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fixed height makes a long list scroll instead of growing the card.
    scroll->setFixedHeight(148);
    scroll->setObjectName(u"timeColumn"_s);
    auto* list = new QWidget(scroll);
    list->setObjectName(u"timeColumnList"_s);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(2);
    // The items are moved into the scrolled list and made checkable so that refresh can mark the
    // current hour or minute.
    for (QToolButton* item : items) {
        item->setParent(list);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        item->setCheckable(true);
        listLayout->addWidget(item);
    }
    scroll->setWidget(list);
    // With the viewport not filling its background, and with the transparent rules in restyle, the
    // card's background shows through the column.
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll);
    return column;
}

// Scrolls the column that holds `item` so that the item shows.
void revealInColumn(QWidget* item)
{
    // Walks up from the item to the nearest QScrollArea ancestor; an item with none is left
    // untouched.
    for (QWidget* w = item->parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            // The vertical margin of 30 leaves room around the item rather than placing it at the
            // edge.
            scroll->ensureWidgetVisible(item, 0, 30);
            return;
        }
    }
}

} // namespace

DateTimePickerModal* DateTimePickerModal::open(QWidget* window, const QString& entryDate, const Clock& clock,
                                               SaveHandler onSave, CancelHandler onCancel)
{
    auto* modal = new DateTimePickerModal(window, entryDate, clock, std::move(onSave), std::move(onCancel));
    modal->show();
    modal->raise();
    modal->setFocus();
    return modal;
}

// Members initialise in declaration order, and this list depends on it: m_value comes before
// m_month, which is built from it, and m_panel comes before every widget parented to it.
// startingValue picks the first value from the entry's date and the clock's current time.
DateTimePickerModal::DateTimePickerModal(QWidget* window, const QString& entryDate, const Clock& clock,
                                         SaveHandler onSave, CancelHandler onCancel)
    : ModalCard(window, u"Close date picker"_s), m_clock(clock), m_onSave(std::move(onSave)),
      m_onCancel(std::move(onCancel)), m_value(journal::startingValue(entryDate, clock.now())),
      m_month(journal::CalendarMonth::of(m_value.date())), m_panel(panel()),
      m_title(new QLabel(u"Edit date & time"_s, m_panel)), m_header(new MonthHeader(15, m_panel)),
      m_timeLabel(new QLabel(u"Time:"_s, m_panel)), m_time(plainButton(QString(), u"Time"_s, m_panel)),
      m_am(plainButton(u"AM"_s, u"AM"_s, m_panel)), m_pm(plainButton(u"PM"_s, u"PM"_s, m_panel)),
      m_today(plainButton(u"Today"_s, u"Today"_s, m_panel)), m_timeList(nullptr),
      m_cancel(plainButton(u"Cancel"_s, u"Cancel"_s, m_panel)),
      m_save(plainButton(u"Save"_s, u"Save date"_s, m_panel))
{
    m_panel->setObjectName(u"dateTimePanel"_s);
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setAccessibleName(u"Edit date & time"_s);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    column->addWidget(m_title);
    column->addWidget(m_header);
    column->addWidget(weekdayRow({u"M"_s, u"T"_s, u"W"_s, u"T"_s, u"F"_s, u"S"_s, u"S"_s}, m_panel));
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    // Each cell click passes the cell's date through withDay and shows the month of the result.
    for (int i = 0; i < journal::PICKER_CELLS; ++i) {
        auto* cell = new DayCell(m_panel);
        grid->addWidget(cell, i / 7, i % 7);
        m_cells.append(cell);
        connect(cell, &DayCell::clicked, this, [this, cell] {
            // A day of another month also shows that month.
            setValue(journal::withDay(m_value, cell->day()), true);
        });
    }
    column->addLayout(grid);

    auto* timeRow = new QHBoxLayout;
    timeRow->setSpacing(6);
    timeRow->addWidget(m_timeLabel);
    m_time->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_time->setLayoutDirection(Qt::RightToLeft); // the chevron after the time
    timeRow->addWidget(m_time);
    for (QToolButton* half : {m_am, m_pm}) {
        half->setCheckable(true);
        timeRow->addWidget(half);
    }
    timeRow->addStretch(1);
    timeRow->addWidget(m_today);
    column->addLayout(timeRow);

    // The time list is built before the first restyle and refresh, which read m_columnTitles and
    // m_timeList. It starts hidden, matching m_timeOpen.
    m_timeList = buildTimeList();
    m_timeList->hide();
    column->addWidget(m_timeList);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(m_cancel);
    actions->addWidget(m_save);
    column->addLayout(actions);

    // Header steps move only the shown month; m_value stays as it is.
    connect(m_header, &MonthHeader::stepRequested, this, [this](int months) {
        m_month = m_month.stepped(months);
        refresh();
    });
    // Toggling the list changes the card's height, so the panel is placed again after refresh has
    // shown or hidden the list.
    connect(m_time, &QToolButton::clicked, this, [this] {
        m_timeOpen = !m_timeOpen;
        refresh();
        placePanel();
        if (m_timeOpen) {
            // The marked hour and minute show without scrolling.
            for (const QList<QToolButton*>* column : {&m_hours, &m_minutes})
                for (QToolButton* item : *column)
                    if (item->isChecked())
                        revealInColumn(item);
        }
    });
    // AM and PM pass false for showItsMonth, so the shown month stays where it is.
    connect(m_am, &QToolButton::clicked, this,
            [this] { setValue(journal::withHalf(m_value, false), false); });
    connect(m_pm, &QToolButton::clicked, this, [this] { setValue(journal::withHalf(m_value, true), false); });
    // Today replaces both date and time with the clock's current local time and jumps to that
    // month.
    connect(m_today, &QToolButton::clicked, this, [this] { setValue(m_clock.now().toLocalTime(), true); });
    connect(m_cancel, &QToolButton::clicked, this, &DateTimePickerModal::cancel);
    connect(m_save, &QToolButton::clicked, this, &DateTimePickerModal::save);
    // restyle runs on each theme change and ends with refresh, so the chevron icon is redrawn in
    // the new colors.
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &DateTimePickerModal::restyle);
    restyle();
    refresh();
    placePanel();
}

QWidget* DateTimePickerModal::buildTimeList()
{
    auto* list = new QWidget(m_panel);
    auto* row = new QHBoxLayout(list);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Hours 1 to 12 sit at indices 0 to 11, which refresh relies on when it checks index + 1.
    for (int hour = 1; hour <= 12; ++hour) {
        QToolButton* item = plainButton(twoDigits(hour), u"Hour "_s + twoDigits(hour), list);
        connect(item, &QToolButton::clicked, this,
                [this, hour] { setValue(journal::withHour12(m_value, hour), false); });
        m_hours.append(item);
    }
    // Twelve minute items, 00 to 55 in steps of five; index i stands for minute i * 5.
    for (int minute = 0; minute < 60; minute += 5) {
        QToolButton* item = plainButton(twoDigits(minute), u"Minute "_s + twoDigits(minute), list);
        connect(item, &QToolButton::clicked, this, [this, minute] {
            // Picking a minute closes the list, so the card is placed again at its shorter height.
            m_timeOpen = false;
            setValue(journal::withMinute(m_value, minute), false);
            placePanel();
        });
        m_minutes.append(item);
    }
    m_columnTitles = {new QLabel(u"Hour"_s, list), new QLabel(u"Minute"_s, list)};
    row->addWidget(timeColumn(m_columnTitles[0], m_hours, list), 1);
    row->addWidget(timeColumn(m_columnTitles[1], m_minutes, list), 1);
    return list;
}

// showItsMonth decides whether the shown month follows the new value; the whole card is redrawn
// either way.
void DateTimePickerModal::setValue(const QDateTime& value, bool showItsMonth)
{
    m_value = value;
    if (showItsMonth)
        m_month = journal::CalendarMonth::of(value.date());
    refresh();
}

void DateTimePickerModal::refresh()
{
    const QString monthLabel = m_month.label();
    m_header->setLabel(monthLabel);
    const QDate today = m_clock.now().toLocalTime().date();
    const QList<QDate> days = journal::pickerCells(m_month);
    // Each cell reads days[i], so pickerCells must return at least as many dates as there are
    // cells.
    for (int i = 0; i < m_cells.size(); ++i) {
        const QDate day = days[i];
        DayCell::Marks marks;
        marks.selected = day == m_value.date();
        // Today is tinted only when it is not also the selected day, because the selection fill
        // takes its place.
        marks.todayTint = day == today && !marks.selected;
        // m_month.month is compared as zero-based against QDate's 1-based month, e.g. a shown
        // March holds month 2. Days outside that month are faded.
        marks.faded = day.month() != m_month.month + 1;
        m_cells[i]->setDay(day, marks, QString::number(day.day()) + u' ' + monthLabel);
    }
    m_time->setText(journal::timeButtonText(m_value));
    const UiColors c = ThemeService::currentColors();
    m_time->setIcon(featherIcon(m_timeOpen ? u"chevron-up"_s : u"chevron-down"_s, c.textSecondary, 14));
    // The two buttons are set as a pair so that exactly one is checked.
    const bool pm = journal::isAfternoon(m_value);
    m_am->setChecked(!pm);
    m_pm->setChecked(pm);
    m_timeList->setVisible(m_timeOpen);
    const int hour = journal::hour12(m_value);
    for (int i = 0; i < m_hours.size(); ++i)
        m_hours[i]->setChecked(i + 1 == hour);
    // If markedMinute yields a minute other than 0, 5, ..., 55, no minute item is checked.
    const int minute = journal::markedMinute(m_value);
    for (int i = 0; i < m_minutes.size(); ++i)
        m_minutes[i]->setChecked(i * 5 == minute);
}

void DateTimePickerModal::restyle()
{
    const UiColors c = ThemeService::currentColors();
    // The panel sheet styles all its QToolButtons. The per-button sheets below override it for the
    // time, Today, Cancel and Save buttons.
    m_panel->setStyleSheet(
        u"#dateTimePanel { background: %1; border: 1px solid %2; border-radius: 14px; }"
        "QToolButton { color: %3; border: none; border-radius: 6px; padding: 4px 8px; }"
        "QToolButton:checked { background: %4; color: %5; }"
        "QToolButton:hover { background: %4; }"
        "#timeColumn, #timeColumn > QWidget, #timeColumnList { background: transparent; }"_s.arg(
            c.surface.name(), c.border.name(), c.text.name(), c.accentLight.name(), c.accent.name()));
    m_title->setFont(ThemeService::currentUiFont(16, 600));
    m_title->setStyleSheet(u"color: %1;"_s.arg(c.text.name()));
    m_timeLabel->setFont(ThemeService::currentUiFont(13, 500));
    m_timeLabel->setStyleSheet(u"color: %1;"_s.arg(c.textSecondary.name()));
    for (QLabel* title : m_columnTitles) {
        title->setFont(ThemeService::currentUiFont(12, 600));
        title->setStyleSheet(u"color: %1;"_s.arg(c.textMuted.name()));
    }
    const QFont body = ThemeService::currentUiFont(13, 500);
    // findChildren reaches every descendant button, including the hour and minute items inside the
    // scroll areas.
    for (QToolButton* button : findChildren<QToolButton*>())
        button->setFont(body);
    m_time->setStyleSheet(u"QToolButton { border: 1px solid %1; padding: 4px 8px; }"_s.arg(c.border.name()));
    m_today->setStyleSheet(u"QToolButton { color: %1; font-weight: 600; }"_s.arg(c.accent.name()));
    m_cancel->setStyleSheet(u"QToolButton { color: %1; padding: 6px 14px; }"_s.arg(c.textSecondary.name()));
    m_save->setStyleSheet(
        u"QToolButton { color: %1; background: %2; padding: 6px 16px; font-weight: 600; }"_s.arg(
            c.bg.name(), c.accent.name()));
    // refresh follows because the time button's chevron icon is drawn in a theme color.
    refresh();
    update();
}

void DateTimePickerModal::placePanel()
{
    m_panel->setFixedWidth(PANEL_WIDTH);
    // Uses the layout's height for the fixed width when it reports one, and the panel's size hint
    // otherwise.
    const int h = m_panel->layout()->heightForWidth(PANEL_WIDTH) > 0
                      ? m_panel->layout()->heightForWidth(PANEL_WIDTH)
                      : m_panel->sizeHint().height();
    // The card is clamped to the window height less 16 and centred, with its top at least 8. In a
    // 600-high window a 500-high card sits at 50; in a 400-high window it shrinks to 384 and sits
    // at 8.
    const int height = std::min(h, this->height() - 16);
    m_panel->setGeometry((width() - PANEL_WIDTH) / 2, std::max(8, (this->height() - height) / 2), PANEL_WIDTH,
                         height);
}

void DateTimePickerModal::save()
{
    // The handler and the saved text go into locals first, because finish clears m_onSave and
    // closes the card. Clearing both handlers means a later save or cancel calls nothing.
    SaveHandler handler = std::move(m_onSave);
    const QString chosen = journal::toSavedDate(m_value);
    finish();
    if (handler)
        handler(chosen);
}

void DateTimePickerModal::cancel()
{
    // Taken out before finish for the same reason as in save.
    CancelHandler handler = std::move(m_onCancel);
    finish();
    if (handler)
        handler();
}

void DateTimePickerModal::finish()
{
    m_onSave = nullptr;
    m_onCancel = nullptr;
    close();
}

} // namespace penlet::ui
