#pragma once

#include <QAbstractButton>
#include <QDate>

namespace penlet::ui {

// One day of a month grid, painted as a rounded square with its day number. The calendar and
// the date dialog both use it; each sets the marks it shows.
class DayCell : public QAbstractButton
{
    Q_OBJECT

public:
    struct Marks
    {
        bool selected = false;
        bool todayOutline = false; // the calendar's 1.5-unit accent outline
        bool todayTint = false;    // the dialog's tint of today when it is not selected
        bool faded = false;        // a day of another month
        bool dot = false;          // the day has entries
        bool operator==(const Marks&) const = default;
    };

    explicit DayCell(QWidget* parent = nullptr);

    // An invalid date leaves the cell empty and inert.
    void setDay(QDate day, const Marks& marks, const QString& accessibleName);
    QDate day() const { return m_day; }
    const Marks& marks() const { return m_marks; }

    QSize sizeHint() const override { return {36, 36}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QDate m_day;
    Marks m_marks;
};

} // namespace penlet::ui
