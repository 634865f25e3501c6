#pragma once

#include <QAbstractButton>

class QPainter;

namespace penlet::ui::settings {

// A pressable row: the label (in `destructive` and semi-bold for a destructive action), an optional
// value at the right and an optional chevron; dimmed to 60 % while pressed.
class ActionRow : public QAbstractButton
{
    Q_OBJECT

public:
    ActionRow(const QString& label, QWidget* parent = nullptr);
    void setValue(const QString& value);
    const QString& value() const { return m_value; }
    void setValuePixelSize(int pixels) { m_valueSize = pixels; }
    void setChevron(bool chevron);
    void setDestructive(bool destructive);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A subclass draws something ending at `right` (just left of the value); answers where the
    // drawing begins.
    virtual int paintDecoration(QPainter& painter, int right)
    {
        static_cast<void>(painter);
        return right;
    }

private:
    QString m_value;
    int m_valueSize = 14;
    bool m_chevron = false;
    bool m_destructive = false;
};

} // namespace penlet::ui::settings
