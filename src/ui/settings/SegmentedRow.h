#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QHBoxLayout;

namespace penlet::ui::settings {

struct SegmentOption
{
    QString value;
    QString label;
    QString accessibleName;
};

// One option of a segmented control: filled with `accent` and white text when selected,
// `textSecondary` text otherwise.
class SegmentButton : public QAbstractButton
{
    Q_OBJECT

public:
    SegmentButton(const SegmentOption& option, QWidget* parent);
    const QString& value() const { return m_value; }
    void setOption(const SegmentOption& option);
    QSize sizeHint() const override { return {80, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_value;
};

// A label over a pill of equal-width options; pressing one reports its value.
class SegmentedRow : public QWidget
{
    Q_OBJECT

public:
    SegmentedRow(const QString& label, const QList<SegmentOption>& options, QWidget* parent = nullptr);
    // New texts for the same number of options (the direction row's labels follow the sort key).
    void setOptions(const QList<SegmentOption>& options);
    void setValue(const QString& value);
    QString value() const;
    const QList<SegmentButton*>& buttons() const { return m_buttons; }

Q_SIGNALS:
    void chosen(const QString& value);

private:
    QWidget* m_pill;
    QList<SegmentButton*> m_buttons;
};

} // namespace penlet::ui::settings
