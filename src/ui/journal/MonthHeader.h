#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace penlet::ui {

// "‹  March 2025  ›": the month label between the "Previous month" and "Next month" buttons.
class MonthHeader : public QWidget
{
    Q_OBJECT

public:
    MonthHeader(int labelPixelSize, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const;
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }

Q_SIGNALS:
    void stepRequested(int months);

private:
    void restyle();

    QToolButton* m_previous;
    QLabel* m_label;
    QToolButton* m_next;
    int m_labelPixelSize;
};

// The weekday names over a grid, Monday first.
QWidget* weekdayRow(const QStringList& names, QWidget* parent);

} // namespace penlet::ui
