#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace penlet::ui::settings {

class ThemedLabel;

// A 32 × 32 square button with a glyph: `bg` with a `border` outline; at 40 % while disabled.
class StepButton : public QAbstractButton
{
    Q_OBJECT

public:
    StepButton(const QString& glyph, const QString& name, QWidget* parent);
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_glyph;
};

// "Editor font size": a minus button, "{size}px" and a plus button, one step at a time within
// the size bounds; a button is disabled at its bound.
class FontSizeRow : public QWidget
{
    Q_OBJECT

public:
    explicit FontSizeRow(QWidget* parent = nullptr);
    void setSize(int size);
    QString valueText() const;
    StepButton* decrease() const { return m_minus; }
    StepButton* increase() const { return m_plus; }

Q_SIGNALS:
    void sizeRequested(int size);

private:
    int m_size = 0;
    StepButton* m_minus;
    ThemedLabel* m_value;
    StepButton* m_plus;
};

} // namespace penlet::ui::settings
