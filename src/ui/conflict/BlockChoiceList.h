#pragma once

#include "core/sync/ConflictHunks.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>

namespace penlet::ui {

// The rows "Block 1", "Block 2", … of the merged pane, each with the choices "Mine", "Both" and
// "Theirs", the current one highlighted. Painted rather than built from buttons, so hundreds of
// blocks cost nothing until they scroll into view. Keyboard: Up/Down pick a row, Left/Right or
// M, B, T choose.
class BlockChoiceList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int ROW_HEIGHT = 34;
    static constexpr int VISIBLE_ROWS = 5;

    explicit BlockChoiceList(QWidget* parent = nullptr);

    // One row per block, with its current decision.
    void setChoices(const QList<sync::Decision>& choices);
    void setChoice(int row, sync::Decision decision);
    sync::Decision choice(int row) const { return m_choices.value(row, sync::Decision::Mine); }
    int rowCount() const { return int(m_choices.size()); }
    void setColours(const QColor& text, const QColor& border, const QColor& accent, const QColor& accentLight);
    void setFonts(const QFont& label, const QFont& button);

    // Where the choice is drawn, in viewport coordinates (scrolls the row into view first).
    QRect choiceRect(int row, sync::Decision decision);
    QSize sizeHint() const override;

Q_SIGNALS:
    // A press on a choice; the screen decides whether it is taken.
    void choiceRequested(int row, sync::Decision decision);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect segmentRect(int row, int segment) const; // content coordinates
    void updateScrollBars();
    void ensureVisible(int row);

    QList<sync::Decision> m_choices;
    int m_current = 0;
    QColor m_text, m_border, m_accent, m_accentLight;
    QFont m_labelFont, m_buttonFont;
};

} // namespace penlet::ui
