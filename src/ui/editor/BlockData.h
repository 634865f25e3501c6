#pragma once

#include "ui/editor/engine/MarkdownLine.h"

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
    qreal laidOutHeight = -1; // height the layout last gave the block; narrows repaints

    static BlockData* of(const QTextBlock& block) { return static_cast<BlockData*>(block.userData()); }
};

} // namespace penlet::ui::editor
