#pragma once

#include "ui/editor/MarkdownSyntax.h"

#include <QList>
#include <QRectF>
#include <QTextBlock>
#include <QTextBlockUserData>

namespace penlet::ui::editor {

// What the highlighter learnt about a block, kept on the block for the layout (line boxes),
// the painter (chips, checkboxes, code backgrounds) and the mouse (links, task boxes).
class BlockData : public QTextBlockUserData
{
public:
    ScannedLine line;
    bool revealed = false;
    bool hasHideableMarkers = false; // revealing the line changes how it is drawn
    qreal laidOutHeight = -1;        // height the layout last gave the block; narrows repaints
    int laidOutLength = -1;          // the block's length then (with its break); -1 once it changed
    int generation = 0;              // bumped whenever the highlighter restyles the block

    // Where the painter's chips, highlights and checkbox go, relative to the block's top left.
    // Measuring them (QTextLine::cursorToX) costs more than drawing them; they stay valid while
    // the block keeps its styling and its lines.
    struct Decorations
    {
        int generation = -1;
        int lineCount = -1;
        qreal lineWidth = -1;
        QRectF checkbox;
        QList<QRectF> tags;
        QList<QRectF> highlights;
    };
    mutable Decorations decorations;

    static BlockData* of(const QTextBlock& block) { return static_cast<BlockData*>(block.userData()); }
};

} // namespace penlet::ui::editor
