#pragma once

#include "core/entries/DateTimeFormats.h"

#include <QAbstractButton>

namespace penlet::ui::settings {

// One date-and-time format: its label over its sample, and a check mark when it is the chosen one.
class DateFormatRow : public QAbstractButton
{
    Q_OBJECT

public:
    DateFormatRow(const entries::DateTimeFormatOption& option, QWidget* parent = nullptr);
    const QString& formatId() const { return m_option.id; }
    const QString& sample() const { return m_option.sample; }
    QSize sizeHint() const override { return {320, 60}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    entries::DateTimeFormatOption m_option;
};

} // namespace penlet::ui::settings
