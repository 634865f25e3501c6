#pragma once

#include "ui/editor/EditorTheme.h"

#include <QList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>

namespace penlet::markdown {
struct ScannedLine;
}

namespace penlet::ui::editor {

using markdown::ScannedLine;

// Adapts the line scanner to QSyntaxHighlighter: character formats only (never block formats,
// which would enter the undo history), the line's scan result kept as BlockData. The caret
// lines ("revealed") show their markers muted; every other line hides them with a zero-advance
// format, so the text itself never changes. QSyntaxHighlighter already stops re-highlighting at
// the first block whose packed state is unchanged.
//
// A change that alters the state of every line after it (a code fence opened or closed) would
// restyle the rest of the document at once. Lines shown in the view, and a few more, are
// restyled at once; further down the chain is cut: that block keeps its old state for now, and
// the rest follows in slices from a zero timer, or at once when the view scrolls there.

class MarkdownHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    MarkdownHighlighter(QTextDocument* document, const EditorTheme& theme);

    // Reveal the blocks [first, last]; a range over more than kRevealCap blocks reveals only its
    // two ends, so Select All does not restyle the whole document.
    void setRevealedRange(int first, int last);
    bool isRevealed(int blockNumber) const;

    static constexpr int kRevealCap = 50;
    static constexpr qreal kChipPadding = 6; // a tag chip's left and right padding
    static constexpr qreal kTaskBoxScale = 0.65;
    static constexpr int kEagerBlocks = 40;  // restyled past the view before the chain is cut
    static constexpr int kNearView = 60;     // blocks around the view that are never left stale
    static constexpr int kLazySlice = 300;   // blocks per slice of the catching up

    // The blocks the view shows; set by the view whenever it paints or scrolls.
    void setViewRange(int first, int last);
    // Restyles the blocks left stale up to the end of the view range at once.
    void catchUp();
    bool hasStaleBlocks() const { return !m_cuts.isEmpty(); }

    // Hidden-marker format: exactly zero advance and nothing drawn.
    static QTextCharFormat hiddenFormat();

protected:
    void highlightBlock(const QString& text) override;

private:
    void applyLineFormats(const QString& text, const struct ScannedLine& line, bool revealed);
    void merge(int start, int length, const QTextCharFormat& format);
    bool nearView(int blockNumber) const;
    void restyleFromCut(int limit);
    void runSlice();

    EditorTheme m_theme;
    int m_first = -1;
    int m_last = -1;
    int m_viewFirst = 0;
    int m_viewLast = 0;
    int m_passBlocks = 0;              // blocks restyled since the current change began
    int m_forcedEnd = 0;               // the base class restyles every block before this position
    int m_passLimit = kEagerBlocks;
    QList<QTextCursor> m_cuts;         // starts of blocks whose stored state was kept stale
    bool m_catchingUp = false;
    QTimer m_slices;
};

} // namespace penlet::ui::editor
