#pragma once

#include <QWidget>

namespace penlet::ui {

// The product name as a word mark: lower case, in the product font at weight 500, tightened by
// 2 % of the size, on one baseline; all letters but the last two in the theme's text colour,
// the last two in its accent.
class PenletWordmark : public QWidget
{
    Q_OBJECT

public:
    explicit PenletWordmark(int size = 32, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Draws the word with its baseline at `baseline`, starting at `left`.
    static void paint(QPainter& painter, const QPointF& origin, int size, const QColor& text,
                      const QColor& accent);
    static QFont font(int size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
};

} // namespace penlet::ui
