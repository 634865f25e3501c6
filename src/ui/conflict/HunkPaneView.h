#pragma once

#include "core/sync/ConflictHunks.h"

#include <QAbstractScrollArea>
#include <QColor>

namespace penlet::ui {

// One side of a conflict ("Yours" or "Theirs"), every block's lines in a monospace font: the
// blocks only this side has carry a tinted band with a bar on the left, and a side without lines
// in a block says "(empty)". Painted line by line, so a megabyte of text opens at once.
class HunkPaneView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum class Side { Mine, Theirs };

    explicit HunkPaneView(Side side, QWidget* parent = nullptr);

    void setHunks(const sync::HunkList& list);
    // `tint` is the side's colour (destructive for yours, synced for theirs).
    void setColours(const QColor& text, const QColor& muted, const QColor& tint);

    // The lines as shown, for tests: conflict lines start with "! ", placeholders are "(empty)".
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line
    {
        QString text;
        bool conflict = false;
        bool placeholder = false;
    };

    void updateScrollBars();
    int lineHeight() const;

    Side m_side;
    QList<Line> m_lines;
    qsizetype m_longest = 0;
    QColor m_text;
    QColor m_muted;
    QColor m_tint;
};

} // namespace penlet::ui
