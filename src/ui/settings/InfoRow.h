#pragma once

#include <QWidget>

namespace penlet::ui::settings {

// A read-only row: an optional glyph, the label, and the value at the right (at most 55 % of the
// row, shortened at the end when it does not fit).
class InfoRow : public QWidget
{
    Q_OBJECT

public:
    InfoRow(const QString& label, const QString& value, const QString& glyph = {}, QWidget* parent = nullptr);
    const QString& label() const { return m_label; }
    const QString& value() const { return m_value; }
    void setValue(const QString& value);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_value;
    QString m_glyph;
};

} // namespace penlet::ui::settings
