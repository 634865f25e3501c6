#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

namespace penlet::ui {

// A tinted box with an alert glyph, a bold title and a short warning under it. The glyph is
// painted: it is decoration, not an image for a screen reader to announce.
class WarningBox : public QWidget
{
    Q_OBJECT

public:
    WarningBox(const QString& title, const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QPixmap m_icon;
    QLabel* m_title;
    QLabel* m_text;
};

} // namespace penlet::ui
