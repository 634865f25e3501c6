/*
 * A QPlainTextEdit that draws Markdown styling and decorations and reworks key handling for the
 * editor. Keys go through handleKeyPress in a fixed order: an installed interceptor, the
 * context-menu key, multi-cursor keys, Tab and Backtab indenting, then Simple-mode typing aids (or
 * Raw-mode Enter), and last the base class. In Simple mode a MarkdownHighlighter fills each
 * block's BlockData; the caret's selection range is revealed through it, and paintEvent reads that
 * data to draw fences, quote bars, chips and highlights under the text, and checkboxes, rules,
 * find outlines and extra carets over it. Extra cursors live in m_extraCursors and are tinted
 * through the Selections layer of m_selections.
 */
#include "ui/editor/EditorView.h"

#include "ui/common/ContextMenu.h"
#include "ui/editor/BlockData.h"
#include "ui/editor/LineBoxLayout.h"
#include "ui/editor/MarkdownHighlighter.h"
#include "ui/editor/TypingAids.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace penlet::ui::editor {

namespace {

// Keys the find bar owns: F3 with any modifiers, or Ctrl with F, G, D or L whatever Shift, Alt or
// Meta add. event() accepts these as ShortcutOverride so they reach this widget as key presses
// instead of triggering an application shortcut.
bool isFindBinding(const QKeyEvent* e)
{
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = e->key();
    if (key == Qt::Key_F3)
        return true;
    if (mods & Qt::ControlModifier)
        return key == Qt::Key_F || key == Qt::Key_G || key == Qt::Key_D || key == Qt::Key_L;
    return false;
}

// A translucent accent (alpha 70 of 255), used for the caret's own selection and for the extra
// cursors' selections alike.
QColor selectionColour(const EditorTheme& theme)
{
    QColor selection = theme.accent;
    selection.setAlpha(70);
    return selection;
}

// Shift+Enter and the keypad's Enter are Enter. Left to QPlainTextEdit, Shift+Enter would put a
// line separator (U+2028) in the text: drawn as a line break, yet one line in what is saved.
bool isEnter(const QKeyEvent* e)
{
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    // Any modifier besides Shift or Keypad disqualifies the key, unless the event matches the
    // platform's InsertLineSeparator binding.
    return !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) || e->matches(QKeySequence::InsertLineSeparator);
}

// Enter, Tab and Backspace carry control characters, which fail isPrint(), so only typed
// characters without Ctrl, Alt or Meta count as plain text.
bool isPlainText(const QKeyEvent* e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

} // namespace

EditorView::EditorView(const EditorTheme& theme, EditorMode mode, QWidget* parent)
    : QPlainTextEdit(parent), m_theme(theme), m_mode(mode), m_selections(this)
{
    // The view owns its document, laid out by LineBoxLayout at the theme's font size.
    auto* doc = new QTextDocument(this);
    doc->setDocumentLayout(new LineBoxLayout(doc, theme.fontSize));
    QFont font(theme.fontFamily);
    font.setPixelSize(theme.fontSize);
    doc->setDefaultFont(font);
    setDocument(doc);
    setFont(font);
    setFrameShape(QFrame::NoFrame);
    // Tab has to reach keyPressEvent so that indentSelection handles it.
    setTabChangesFocus(false);

    QPalette pal = palette();
    pal.setColor(QPalette::Base, theme.bg);
    pal.setColor(QPalette::Window, theme.bg);
    pal.setColor(QPalette::Text, theme.text);
    pal.setColor(QPalette::PlaceholderText, theme.textMuted);
    pal.setColor(QPalette::Highlight, selectionColour(theme));
    pal.setColor(QPalette::HighlightedText, theme.text);
    setPalette(pal);
    // The viewport paints the background, so it needs the same palette as the widget.
    viewport()->setPalette(pal);

    // Only Simple mode gets a highlighter; every method below that uses m_highlighter returns
    // early when it is null.
    if (mode == EditorMode::Simple)
        m_highlighter = new MarkdownHighlighter(doc, theme);

    // While a key press is handled, m_caretMoved only tells keyPressEvent the caret moved, so
    // scrolling happens once after the key instead of after each intermediate move.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        updateReveal();
        m_caretMoved = true;
        if (!m_inKeyPress)
            keepCaretInView();
    });
    connect(this, &QPlainTextEdit::selectionChanged, this, &EditorView::updateReveal);
    // Lines scrolled into view that a change left to restyle later are restyled before they
    // show. (The view scrolls itself with the scroll bar's signals blocked; this it always sends.)
    connect(this, &QPlainTextEdit::updateRequest, this, [this] {
        if (!m_highlighter || !m_highlighter->hasStaleBlocks())
            return;
        updateHighlightRange();
        // The view range is set first so the highlighter restyles the blocks that are now on
        // screen.
        m_highlighter->catchUp();
    });
    connect(this, &QPlainTextEdit::selectionChanged, this, &EditorView::syncSelectionColours);
    // Only the current-match layer can change whether the caret's selection covers the current
    // match, so other layers leave the palette alone.
    m_selections.setOnChange([this](ExtraSelectionOwner::Layer layer) {
        if (layer == ExtraSelectionOwner::Layer::CurrentMatch)
            syncSelectionColours();
    });
    // Without tracking, mouseMoveEvent would not fire with no button held, and the pointer could
    // not change over a checkbox.
    viewport()->setMouseTracking(true);
}

// Reveals the markers of every block from the selection's start block to its end block. The
// caret's block state and visual line are taken before setRevealedRange, because revealing
// relayouts that block; if the caret's block flipped between hidden and shown, the caret is
// realigned against the line it was on before.
void EditorView::updateReveal()
{
    if (!m_highlighter)
        return;
    const QTextCursor c = textCursor();
    const QTextBlock caretBlock = c.block();
    const auto* before = BlockData::of(caretBlock);
    const bool wasRevealed = before && before->revealed;
    // the caret's visual line inside its block, as placed before the markers showed
    int lineInBlock = 0;
    if (const QTextLayout* layout = caretBlock.layout(); layout && layout->lineCount() > 0) {
        const QTextLine line = layout->lineForTextPosition(c.positionInBlock());
        lineInBlock = line.isValid() ? line.lineNumber() : 0;
    }
    const int first = document()->findBlock(c.selectionStart()).blockNumber();
    const int last = document()->findBlock(c.selectionEnd()).blockNumber();
    m_highlighter->setRevealedRange(first, last);
    const auto* after = BlockData::of(caretBlock);
    // m_adjustingCaret stops the cursorPositionChanged that realignCaretAfterReveal's
    // setTextCursor emits from realigning a second time.
    if (!m_adjustingCaret && after && after->revealed != wasRevealed)
        realignCaretAfterReveal(lineInBlock);
}

void EditorView::updateHighlightRange()
{
    if (!m_highlighter)
        return;
    // no line box is lower than the body text's, so this many blocks fill the view at most
    const int first = firstVisibleBlock().blockNumber();
    // Example: font size 17 gives a smallest line box of round(28.05) = 28, so a 600-pixel
    // viewport gives int(600 / 28) = 21 rows, plus 1 for a partly shown line, 22 blocks from the
    // first visible one.
    const int rows = int(viewport()->height() / std::round(m_theme.fontSize * 1.65)) + 1;
    m_highlighter->setViewRange(first, first + rows);
}

void EditorView::realignCaretAfterReveal(int lineInBlock)
{
    // Qt measured the caret's x (the column Up/Down aim for) while the line's markers were
    // hidden; now that they show, that x no longer matches what is drawn.
    QTextCursor c = textCursor();
    const QTextBlock block = c.block();
    const QTextLayout* layout = block.layout();
    m_adjustingCaret = true;
    // verticalMovementX() is -1 when Qt holds no remembered column, and the column is only
    // re-picked during an Up, Down, PageUp or PageDown press.
    if (m_verticalMove && layout && layout->lineCount() > 0 && c.verticalMovementX() >= 0) {
        // Up/Down picked the position on the hidden line: pick it again on the shown one so the
        // caret keeps its visual column.
        const int goal = c.verticalMovementX();
        // The old line number is clamped to the block's current line count.
        const QTextLine line = layout->lineAt(std::min(lineInBlock, layout->lineCount() - 1));
        const int column = line.xToCursor(goal);
        // Keeping the anchor preserves a Shift-extended selection while the caret moves.
        const auto mode = c.hasSelection() ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
        c.setPosition(block.position() + column, mode);
        // The goal is stored again so the next Up or Down aims for the same visual column.
        c.setVerticalMovementX(goal);
    } else {
        c.setVerticalMovementX(-1); // measured again on the next Up/Down
    }
    setTextCursor(c);
    m_adjustingCaret = false;
}

void EditorView::syncSelectionColours()
{
    // The caret's own selection is painted after every extra selection, so while it covers the
    // current match its colours decide how the match looks.
    const QTextCursor c = textCursor();
    bool onMatch = false;
    for (const QTextEdit::ExtraSelection& s : m_selections.get(ExtraSelectionOwner::Layer::CurrentMatch))
        onMatch = onMatch
            || (c.hasSelection() && s.cursor.selectionStart() == c.selectionStart() && s.cursor.selectionEnd() == c.selectionEnd());
    // On the current match the selection shows as solid accent with white text; elsewhere it uses
    // the translucent selection colour.
    const QColor highlight = onMatch ? m_theme.accent : selectionColour(m_theme);
    const QColor text = onMatch ? QColor(Qt::white) : m_theme.text;
    QPalette pal = palette();
    // Returning early when the colours are already in place avoids a setPalette call, and the
    // repaint it brings, on every selection change.
    if (pal.color(QPalette::Active, QPalette::Highlight) == highlight && pal.color(QPalette::Active, QPalette::HighlightedText) == text)
        return;
    // The Inactive group is set too, so the selection looks the same when the window loses focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, highlight);
        pal.setColor(group, QPalette::HighlightedText, text);
    }
    setPalette(pal);
}

// Scrolls one scroll-bar unit at a time, measuring cursorRect again after each step, until the
// caret is kCaretMargin clear of the top or bottom edge. Each loop stops after 400 steps or at the
// scroll bar's end, and the downward loop also stops once the caret's top would enter the top
// margin, so a caret taller than the view is not pushed off the top. Nothing scrolls while the
// view lacks focus.
void EditorView::keepCaretInView()
{
    if (!hasFocus())
        return;
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    QRect r = cursorRect();
    for (int guard = 0; guard < 400 && r.top() < kCaretMargin && bar->value() > bar->minimum(); ++guard) {
        bar->setValue(bar->value() - 1);
        r = cursorRect();
    }
    for (int guard = 0; guard < 400 && r.bottom() > height - kCaretMargin && r.top() > kCaretMargin
         && bar->value() < bar->maximum();
         ++guard) {
        bar->setValue(bar->value() + 1);
        r = cursorRect();
    }
}

void EditorView::focusInEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusInEvent(e);
    // The caret is brought into view once the editor gains focus, since scrolling is skipped while
    // it is unfocused.
    keepCaretInView();
}

bool EditorView::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Escape is only claimed while extra cursors exist, so that handleMultiCursorKey can clear
        // them; otherwise Escape stays free for shortcuts.
        if (isFindBinding(k) || (k->key() == Qt::Key_Escape && !m_extraCursors.isEmpty())) {
            e->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(e);
}

void EditorView::setExtraCursors(QList<QTextCursor> cursors)
{
    m_extraCursors = std::move(cursors);
    refreshSelectionLayer();
    // Extra carets are drawn in paintDecorationsAbove, so the viewport has to repaint when they
    // change.
    viewport()->update();
}

void EditorView::clearExtraCursors()
{
    if (m_extraCursors.isEmpty())
        return;
    setExtraCursors({});
}

// Only cursors with a selection get a tint; a bare extra cursor shows solely as the caret bar
// drawn in paintDecorationsAbove.
void EditorView::refreshSelectionLayer()
{
    QList<QTextEdit::ExtraSelection> list;
    for (const QTextCursor& c : m_extraCursors) {
        if (!c.hasSelection())
            continue;
        QTextEdit::ExtraSelection s;
        s.cursor = c;
        s.format.setBackground(selectionColour(m_theme));
        list.append(s);
    }
    m_selections.set(ExtraSelectionOwner::Layer::Selections, list);
}

// With no selection the first press only selects the word under the caret. Later presses search
// case-sensitively from the selection's end, wrapping to the document start; the match found
// becomes the main selection and the old main selection joins m_extraCursors. Nothing is added
// when the search comes back to the main selection or to a match an extra cursor already holds.
void EditorView::addNextOccurrence()
{
    QTextCursor main = textCursor();
    if (!main.hasSelection()) {
        main.select(QTextCursor::WordUnderCursor);
        if (main.hasSelection())
            setTextCursor(main);
        return;
    }
    const QString needle = main.selectedText();
    QTextCursor found = document()->find(needle, main.selectionEnd(), QTextDocument::FindCaseSensitively);
    if (found.isNull())
        found = document()->find(needle, 0, QTextDocument::FindCaseSensitively);
    if (found.isNull() || found.selectionStart() == main.selectionStart())
        return;
    for (const QTextCursor& c : m_extraCursors)
        if (c.selectionStart() == found.selectionStart())
            return;
    m_extraCursors.append(main);
    setTextCursor(found);
    refreshSelectionLayer();
    viewport()->update();
}

// Returns true when the key was fully handled here. Ctrl+D without Shift always goes to
// addNextOccurrence; every other key is only looked at while extra cursors exist.
bool EditorView::handleMultiCursorKey(QKeyEvent* e)
{
    if (e->key() == Qt::Key_D && (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::ShiftModifier)) {
        addNextOccurrence();
        return true;
    }
    if (m_extraCursors.isEmpty())
        return false;
    if (e->key() == Qt::Key_Escape) {
        clearExtraCursors();
        return true;
    }
    // Read-only views pass editing keys on, so the extra cursors stay and the base class decides.
    if (isReadOnly())
        return false;
    enum class Op { None, Text, Backspace, Delete, Enter } op = Op::None;
    if (isPlainText(e))
        op = Op::Text;
    else if (e->key() == Qt::Key_Backspace)
        op = Op::Backspace;
    else if (e->key() == Qt::Key_Delete)
        op = Op::Delete;
    else if (isEnter(e))
        op = Op::Enter;
    // Any other key drops the extra cursors and goes on to normal handling, except Shift, Ctrl or
    // Alt pressed alone, so pressing Ctrl to begin another Ctrl+D keeps them.
    if (op == Op::None) {
        if (e->key() != Qt::Key_Shift && e->key() != Qt::Key_Control && e->key() != Qt::Key_Alt)
            clearExtraCursors(); // movement and other commands act on the main selection only
        return false;
    }
    QTextCursor main = textCursor();
    // Every selection receives the same edit; Enter goes through enter() so a list or indent
    // continues at each cursor.
    auto apply = [&](QTextCursor& c) {
        switch (op) {
        case Op::Text: c.insertText(e->text()); break;
        case Op::Enter: enter(c); break;
        case Op::Backspace:
            if (c.hasSelection())
                c.removeSelectedText();
            else
                c.deletePreviousChar();
            break;
        case Op::Delete:
            if (c.hasSelection())
                c.removeSelectedText();
            else
                c.deleteChar();
            break;
        case Op::None: break;
        }
    };
    main.beginEditBlock(); // every selection changes in one undo step
    apply(main);
    // The extra QTextCursors move with the document's edits, so after the main cursor's edit each
    // one still points at its own text.
    for (QTextCursor& c : m_extraCursors)
        apply(c);
    main.endEditBlock();
    // The view's caret is updated to the main cursor's position after the edit.
    setTextCursor(main);
    refreshSelectionLayer();
    viewport()->update();
    return true;
}

// Adds two spaces at the start of every block the selection touches, or for outdent removes one
// leading tab or up to two leading spaces; for example three leading spaces lose two and keep one.
// The edits run in one undo step through a separate cursor. A selection ending at the start of a
// block includes that block.
void EditorView::indentSelection(bool outdent)
{
    QTextCursor c = textCursor();
    QTextBlock block = document()->findBlock(c.selectionStart());
    const QTextBlock last = document()->findBlock(c.selectionEnd());
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (;;) {
        edit.setPosition(block.position());
        if (!outdent) {
            edit.insertText(QStringLiteral("  "));
        } else {
            const QString text = block.text();
            int n = 0;
            if (text.startsWith(u'\t'))
                n = 1;
            else
                while (n < 2 && n < text.size() && text[n] == u' ')
                    ++n;
            if (n > 0) {
                edit.setPosition(block.position() + n, QTextCursor::KeepAnchor);
                edit.removeSelectedText();
            }
        }
        if (block == last)
            break;
        block = block.next();
    }
    edit.endEditBlock();
}

// In Simple mode a list item or quote continues when aids::enterListOrQuote takes the key;
// otherwise, and always in Raw mode, the new line keeps the current line's indent.
void EditorView::enter(QTextCursor& cursor) const
{
    if (m_mode == EditorMode::Simple && aids::enterListOrQuote(cursor))
        return;
    aids::enterKeepingIndent(cursor);
}

// Routes one key to the typing aids and applies the changed cursor only when an aid handled it;
// false leaves the key to the base class.
bool EditorView::handleTypingAid(QKeyEvent* e)
{
    QTextCursor c = textCursor();
    bool handled = false;
    const int key = e->key();
    if (key == Qt::Key_Backspace && e->modifiers() == Qt::NoModifier) {
        // The backspace aids run in one edit block so removing a pair or a marker undoes as a
        // single step.
        c.beginEditBlock();
        handled = aids::backspacePair(c) || aids::backspaceMarker(c);
        c.endEditBlock();
    } else if (isPlainText(e) && e->text().size() == 1) {
        const QChar ch = e->text().at(0);
        if (ch == u'*' || ch == u'_' || ch == u'~' || ch == u'=')
            handled = aids::typeEmphasis(c, ch);
        else if (ch == u')' || ch == u']' || ch == u'}')
            handled = aids::stepOverPartner(c, ch, m_partners);
        else if (ch == u'"' || ch == u'\'')
            handled = aids::stepOverPartner(c, ch, m_partners) || aids::typeBracketOrQuote(c, ch, m_partners);
        else if (ch == u'(' || ch == u'[' || ch == u'{')
            handled = aids::typeBracketOrQuote(c, ch, m_partners);
        else if (ch == u'`')
            handled = aids::typeBacktickFence(c);
    } else if (isEnter(e)) {
        c.beginEditBlock();
        enter(c);
        c.endEditBlock();
        handled = true;
    }
    if (handled)
        setTextCursor(c);
    return handled;
}

// Nested calls, such as the one inputMethodEvent makes, only handle the key; the outermost call
// resets m_caretMoved and does the scrolling once at the end.
void EditorView::keyPressEvent(QKeyEvent* e)
{
    // Keys move the caret several times (typing aids, reveals); measuring where it ended up once
    // is enough.
    const bool outer = !m_inKeyPress;
    if (outer) {
        m_inKeyPress = true;
        m_caretMoved = false;
    }
    const bool intercepted = handleKeyPress(e);
    if (!outer)
        return;
    m_inKeyPress = false;
    // An intercepted key scrolls only when it moved the caret; every other key scrolls.
    if (!intercepted || m_caretMoved)
        keepCaretInView();
}

void EditorView::inputMethodEvent(QInputMethodEvent* e)
{
    // Text finished by an input method (a dead key, a compose sequence, an IME) is typed text:
    // it goes through the same typing aids and extra cursors as a key would. Composition in
    // progress, replacements and attribute changes stay the base class's.
    const QString commit = e->commitString();
    // A commit with a preedit, a replacement or a read-only view is left to the base class; only a
    // plain finished commit is turned into a key press.
    if (commit.isEmpty() || !e->preeditString().isEmpty() || e->replacementLength() != 0 || isReadOnly()) {
        QPlainTextEdit::inputMethodEvent(e);
        return;
    }
    QInputMethodEvent endComposition; // drops any preedit still drawn in the layout
    QPlainTextEdit::inputMethodEvent(&endComposition);
    // Qt::Key_unknown with the committed text passes isPlainText, so the text takes the same path
    // as a typed key, including every extra cursor.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, commit);
    keyPressEvent(&typed);
    e->accept();
}

// Returns true only when the interceptor or the context-menu key consumed the event; every path
// that edits returns false so that keyPressEvent scrolls the caret into view.
bool EditorView::handleKeyPress(QKeyEvent* e)
{
    if (m_interceptor && m_interceptor(e))
        return true;
    if (ContextMenu::isOpenKey(*e)) {
        const QPoint at = cursorRect().bottomLeft();
        Q_EMIT contextMenuWanted(viewport()->mapToGlobal(at), at);
        return true;
    }
    if (handleMultiCursorKey(e))
        return false;
    if (!isReadOnly()) {
        // Tab with Ctrl or Alt is left to the base class and its bindings.
        if (e->key() == Qt::Key_Tab && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            indentSelection(false);
            return false;
        }
        if (e->key() == Qt::Key_Backtab) {
            indentSelection(true);
            return false;
        }
        if (m_mode == EditorMode::Simple) {
            if (handleTypingAid(e))
                return false;
        } else if (isEnter(e)) {
            QTextCursor c = textCursor();
            c.beginEditBlock();
            enter(c);
            c.endEditBlock();
            setTextCursor(c);
            return false;
        }
    }
    const int key = e->key();
    // m_verticalMove tells realignCaretAfterReveal that this press moves vertically, so the caret
    // keeps its visual column if a reveal relayouts its line.
    m_verticalMove = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    QPlainTextEdit::keyPressEvent(e);
    m_verticalMove = false;
    return false;
}

// Walks from the first visible block, adding each block's height to the content offset, until a
// block starts below bottom; the returned geometry is in viewport coordinates, and invisible
// blocks are left out of the list.
QList<EditorView::ShownBlock> EditorView::shownBlocks(qreal top, qreal bottom) const
{
    QList<ShownBlock> shown;
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF geometry = blockBoundingRect(block).translated(offset);
        if (geometry.top() > bottom)
            break;
        if (block.isVisible() && geometry.bottom() >= top)
            shown.append({block, geometry});
        offset.ry() += geometry.height();
    }
    return shown;
}

// Rectangle of the block's characters [start, end) on the visual line that holds start; when end
// falls on a later line the rectangle runs to that line's natural text end. geometry positions the
// result, and decorationsOf passes a zero origin to get block-relative rectangles.
QRectF EditorView::spanRect(const QTextBlock& block, const QRectF& geometry, int start, int end) const
{
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return {};
    const QTextLine line = layout->lineForTextPosition(start);
    if (!line.isValid())
        return {};
    const qreal x1 = line.cursorToX(start);
    const QTextLine endLine = layout->lineForTextPosition(end);
    const qreal x2 = endLine.isValid() && endLine.lineNumber() == line.lineNumber()
        ? line.cursorToX(end)
        : line.x() + line.naturalTextWidth();
    return QRectF(geometry.left() + x1, geometry.top() + line.y(), x2 - x1, line.height());
}

QRectF EditorView::checkboxRect(const QTextBlock& block) const
{
    const BlockData::Decorations* d = decorationsOf(block);
    if (!d || d->checkbox.isEmpty())
        return {};
    // The cached block-relative box is moved into viewport coordinates.
    return d->checkbox.translated(blockBoundingGeometry(block).translated(contentOffset()).topLeft());
}

// Returns decoration rectangles cached in the block's BlockData, rebuilding them only when the
// data's generation, the layout's line count or its first line's width changed, so painting and
// mouse moves reuse them. Returns null in Raw mode or for a block without data or layout lines.
const BlockData::Decorations* EditorView::decorationsOf(const QTextBlock& block) const
{
    const auto* data = BlockData::of(block);
    const QTextLayout* layout = block.layout();
    if (m_mode != EditorMode::Simple || !data || !layout || layout->lineCount() == 0)
        return nullptr;
    BlockData::Decorations& d = data->decorations;
    const int lineCount = layout->lineCount();
    const qreal lineWidth = layout->lineAt(0).width();
    if (d.generation == data->generation && d.lineCount == lineCount && d.lineWidth == lineWidth)
        return &d;
    d = {data->generation, lineCount, lineWidth, {}, {}, {}};
    const QRectF origin(0, 0, 0, 0);
    if (data->line.taskBoxStart >= 0) {
        const QRectF chars = spanRect(block, origin, data->line.taskBoxStart, data->line.taskBoxStart + 3);
        // A square of 0.9 times the font size, rounded (17 gives 15), centred on the three
        // characters from taskBoxStart.
        const qreal side = std::round(m_theme.fontSize * 0.9);
        d.checkbox = QRectF(chars.center().x() - side / 2, chars.center().y() - side / 2, side, side);
    }
    for (const Span& span : data->line.spans) {
        if (span.kind == SpanKind::Tag) {
            // the tag's width already ends in the padding the highlighter added after it; the
            // padding before it is the space added to the character in front, when there is one
            const QRectF r = spanRect(block, origin, span.start, span.end());
            // Limiting the left padding to r.left() keeps a chip at the start of the line from
            // reaching left of the block's origin.
            const qreal left = std::min(MarkdownHighlighter::kChipPadding, r.left());
            d.tags.append(QRectF(r.left() - left, r.top() + 1, r.width() + left, r.height() - 2));
        } else if (span.kind == SpanKind::Highlight) {
            // Highlights reach 3 pixels past the text on each side and sit 1 pixel inside the line
            // vertically.
            d.highlights.append(spanRect(block, origin, span.start, span.end()).adjusted(-3, 1, 3, -1));
        }
    }
    return &d;
}

QString EditorView::linkAt(const QPoint& viewportPos) const
{
    const QTextCursor c = cursorForPosition(viewportPos);
    const auto* data = BlockData::of(c.block());
    if (!data)
        return {};
    const int column = c.positionInBlock();
    const LinkTarget* best = nullptr;
    for (const LinkTarget& link : data->line.links) {
        // The end column is included, so a click just after a link's last character still hits it;
        // of overlapping links the shortest, innermost one wins.
        if (column >= link.start && column <= link.start + link.length && (!best || link.length < best->length))
            best = &link;
    }
    return best ? best->target : QString();
}

void EditorView::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (m_mode == EditorMode::Simple && e->button() == Qt::LeftButton) {
        if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
            const QString target = linkAt(pos);
            if (!target.isEmpty()) {
                const QUrl url(target);
                // Only web addresses leave the editor; other schemes are never opened.
                const QString scheme = url.scheme().toLower();
                if (m_openLink && url.isValid() && (scheme == u"http" || scheme == u"https"))
                    m_openLink(url);
                // The click is consumed even when the link is not opened, so Ctrl+click on any
                // link neither moves the caret nor starts a selection.
                e->accept();
                return;
            }
        }
        if (!isReadOnly()) {
            const QTextBlock block = cursorForPosition(pos).block();
            const QRectF box = checkboxRect(block);
            // The hit area reaches 3 pixels beyond the drawn box on each side.
            if (!box.isEmpty() && box.adjusted(-3, -3, 3, 3).contains(e->position())) {
                const auto* data = BlockData::of(block);
                const int at = block.position() + data->line.taskBoxStart;
                // The character after '[' gives the state: a space becomes "[x]", anything else "[
                // ]".
                const QChar state = document()->characterAt(at + 1);
                QTextCursor edit(document());
                edit.beginEditBlock();
                edit.setPosition(at);
                edit.setPosition(at + 3, QTextCursor::KeepAnchor);
                edit.insertText(state == u' ' ? QStringLiteral("[x]") : QStringLiteral("[ ]"));
                edit.endEditBlock();
                e->accept();
                return; // the caret stays where it was
            }
        }
    }
    // An ordinary left click drops the extra cursors before the base class moves the caret.
    if (e->button() == Qt::LeftButton)
        clearExtraCursors();
    QPlainTextEdit::mousePressEvent(e);
}

void EditorView::mouseMoveEvent(QMouseEvent* e)
{
    QPlainTextEdit::mouseMoveEvent(e);
    // The pointer only changes with no button held, so dragging a selection keeps the base class's
    // pointer.
    if (m_mode != EditorMode::Simple || e->buttons() != Qt::NoButton)
        return;
    const QRectF box = checkboxRect(cursorForPosition(e->position().toPoint()).block());
    const bool overBox = !box.isEmpty() && box.adjusted(-3, -3, 3, 3).contains(e->position());
    viewport()->setCursor(overBox ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void EditorView::contextMenuEvent(QContextMenuEvent* e)
{
    // The owner builds the menu; it receives both the global position and the viewport position.
    Q_EMIT contextMenuWanted(e->globalPos(), e->pos());
    e->accept();
}

void EditorView::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly())
        return; // paste() itself does not ask
    QTextCursor c = textCursor();
    // Pasting text over a selection within one block wraps the selection as a Markdown link when
    // aids::linkTarget finds a target in the pasted text; for example, selecting "docs" and
    // pasting an address gives "[docs](address)".
    if (m_mode == EditorMode::Simple && !isReadOnly() && source->hasText() && c.hasSelection()
        && !c.selectedText().contains(QChar::ParagraphSeparator)) {
        const QString target = aids::linkTarget(source->text());
        if (!target.isEmpty()) {
            c.insertText(u'[' + c.selectedText() + QStringLiteral("](") + target + u')');
            setTextCursor(c);
            return;
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}

// Paints decorations in two passes around the base class's text: fills below first, so the text
// draws over them, then checkboxes, rules, outlines and carets on top. updateHighlightRange runs
// first so the highlighter knows which blocks are on screen.
void EditorView::paintEvent(QPaintEvent* e)
{
    m_paintRect = e->rect(); // decorations outside the repainted rect are skipped
    updateHighlightRange();
    const QList<ShownBlock> shown = shownBlocks(m_paintRect.top(), m_paintRect.bottom() + 1);
    {
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        paintDecorationsBelow(p, shown);
    }
    QPlainTextEdit::paintEvent(e);
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    paintDecorationsAbove(p, shown);
}

void EditorView::paintDecorationsBelow(QPainter& p, const QList<ShownBlock>& shown)
{
    if (m_mode != EditorMode::Simple)
        return;
    const qreal margin = document()->documentMargin();
    const QPointF offset = contentOffset();
    // The right edge is the wider of the viewport and the document, moved by the horizontal
    // scroll, minus the margin.
    const qreal right = std::max<qreal>(viewport()->width(), document()->documentLayout()->documentSize().width())
        + offset.x() - margin;
    for (const auto& [block, geometry] : shown) {
        const auto* data = BlockData::of(block);
        if (!data)
            continue;
        const ScannedLine& line = data->line;
        // Each fence line draws a rounded rectangle, and every line but the opening one squares
        // its top half, every line but the closing one its bottom half, so the fence reads as one
        // panel with round corners only at its ends.
        if (line.kind == LineKind::FenceOpen || line.kind == LineKind::FenceBody || line.kind == LineKind::FenceClose) {
            const QRectF r(offset.x() + margin, geometry.top(), right - offset.x() - margin, geometry.height());
            QPainterPath path;
            const qreal radius = 6;
            const bool roundTop = line.kind == LineKind::FenceOpen;
            const bool roundBottom = line.kind == LineKind::FenceClose;
            path.addRoundedRect(r, radius, radius);
            if (!roundTop)
                path.addRect(r.adjusted(0, 0, 0, -r.height() / 2));
            if (!roundBottom)
                path.addRect(r.adjusted(0, r.height() / 2, 0, 0));
            // Winding fill makes the overlapping shapes fill as their union; QPainterPath's
            // default odd-even rule would leave the overlaps empty.
            path.setFillRule(Qt::WindingFill);
            p.fillPath(path, m_theme.surface);
        }
        // One 3-pixel bar per quote level, spaced kQuoteIndent apart.
        for (int depth = 0; depth < line.quoteDepth; ++depth) {
            const qreal x = offset.x() + margin + depth * LineBoxLayout::kQuoteIndent;
            p.fillRect(QRectF(x, geometry.top(), 3, geometry.height()), m_theme.border);
        }
        const BlockData::Decorations* d = decorationsOf(block);
        if (!d)
            continue;
        for (const QRectF& r : d->tags) {
            QPainterPath chip;
            // The cached rectangles are block-relative, so each is moved by the block's top-left.
            chip.addRoundedRect(r.translated(geometry.topLeft()), 4, 4);
            p.fillPath(chip, m_theme.accentLight);
        }
        for (const QRectF& r : d->highlights) {
            QPainterPath mark;
            mark.addRoundedRect(r.translated(geometry.topLeft()), 3, 3);
            p.fillPath(mark, m_theme.accentLight);
        }
    }
}

void EditorView::paintDecorationsAbove(QPainter& p, const QList<ShownBlock>& shown)
{
    const QPointF offset = contentOffset();
    if (m_mode == EditorMode::Simple) {
        const qreal margin = document()->documentMargin();
        for (const auto& [block, geometry] : shown) {
            const auto* data = BlockData::of(block);
            if (!data)
                continue;
            // A rule line is drawn only while its markers are hidden; revealed, the raw characters
            // show instead.
            if (data->line.kind == LineKind::Rule && !data->revealed) {
                // a pixel row filled, not a line stroked: the same pixels at a fraction of the cost
                const qreal x = offset.x() + margin;
                p.fillRect(QRectF(x, std::floor(geometry.center().y()), viewport()->width() - margin - x, 1), m_theme.border);
            }
            if (data->line.taskBoxStart >= 0) {
                const BlockData::Decorations* d = decorationsOf(block);
                if (!d || d->checkbox.isEmpty())
                    continue;
                const QRectF box = d->checkbox.translated(geometry.topLeft());
                // A checked box is filled with the accent and carries a white tick through three
                // points placed at fractions of the box side.
                if (data->line.taskChecked) {
                    QPainterPath path;
                    path.addRoundedRect(box, 3, 3);
                    p.fillPath(path, m_theme.accent);
                    QPen pen(Qt::white, 2);
                    pen.setCapStyle(Qt::RoundCap);
                    pen.setJoinStyle(Qt::RoundJoin);
                    p.setPen(pen);
                    const qreal s = box.width();
                    QPainterPath tick;
                    tick.moveTo(box.left() + s * 0.25, box.top() + s * 0.52);
                    tick.lineTo(box.left() + s * 0.43, box.top() + s * 0.70);
                    tick.lineTo(box.left() + s * 0.76, box.top() + s * 0.32);
                    p.drawPath(tick);
                } else {
                    p.setPen(QPen(m_theme.textMuted, 1.5));
                    p.setBrush(Qt::NoBrush);
                    // The 1.5-pixel outline is inset by half its width so the stroke stays inside
                    // the box.
                    p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
                }
            }
        }
    }
    // find matches are outlined in the accent colour (tints come from the selection owner)
    const auto& matches = m_selections.get(ExtraSelectionOwner::Layer::FindMatches);
    if (!matches.isEmpty() && !shown.isEmpty()) {
        p.setPen(QPen(m_theme.accent, 1));
        p.setBrush(Qt::NoBrush);
        // matches are in document order: skip to the first one that can be shown
        const int firstPosition = shown.front().block.position();
        const int endPosition = shown.back().block.position() + shown.back().block.length();
        // The binary search finds the first match ending after the first shown block's start,
        // relying on matches being sorted by position.
        auto it = std::lower_bound(matches.begin(), matches.end(), firstPosition,
                                   [](const QTextEdit::ExtraSelection& s, int pos) { return s.cursor.selectionEnd() <= pos; });
        qsizetype at = 0;
        for (; it != matches.end() && it->cursor.selectionStart() < endPosition; ++it) {
            const int start = it->cursor.selectionStart();
            // at only moves forward, since both the matches and the shown blocks are in document
            // order.
            while (at < shown.size() && shown[at].block.position() + shown[at].block.length() <= start)
                ++at;
            if (at == shown.size())
                break;
            const ShownBlock& where = shown[at];
            // A match starting in no shown block, such as one beginning above the first shown
            // block or in a hidden one, is not outlined.
            if (start < where.block.position())
                continue;
            const int from = start - where.block.position();
            // The end is clamped to the block's last character, so a match running into later
            // blocks is outlined only within its starting block.
            const int to = std::min(it->cursor.selectionEnd() - where.block.position(), where.block.length() - 1);
            // Insetting by half a pixel puts the 1-pixel pen on pixel centres.
            p.drawRoundedRect(spanRect(where.block, where.geometry, from, to).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        }
    }
    // carets of the other selections
    for (const QTextCursor& c : m_extraCursors) {
        const QRect r = cursorRect(c);
        // Extra cursors show as 2-pixel bars in the text colour, whether or not they hold a
        // selection.
        p.fillRect(QRect(r.left(), r.top(), 2, r.height()), m_theme.text);
    }
}

} // namespace penlet::ui::editor
