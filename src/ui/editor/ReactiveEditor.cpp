/*
 * Wraps an EditorView with a find panel, an optional line-number gutter, spell checking, a slash
 * menu and, in simple mode, bracket matching, and hands text changes to the owner's onUpdate
 * callback. A change is noticed when contentsChange reports characters removed or added, and is
 * then reported from the following contentsChanged; delivery waits for a low-priority posted
 * event, so a burst of keystrokes gives one call, and is flushed early on destruction and before
 * replaceContent. Keyboard shortcuts pass through handleKey, reached from the view's key
 * interceptor and, through eventFilter, from the find panel's fields.
 */
#include "ui/editor/ReactiveEditor.h"

#include "ui/common/ContextMenu.h"
#include "ui/editor/BracketMatcher.h"
#include "ui/editor/DocumentMirror.h"
#include "ui/editor/EditorView.h"
#include "ui/editor/FindPanel.h"
#include "ui/editor/LineNumberGutter.h"
#include "ui/editor/SlashMenu.h"
#include "ui/editor/SpellCheckDecorator.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace penlet::ui::editor {

namespace {

// Posted below the priority of the window's repaint request, so the text is handed out after the
// frame that shows the change: the hand-out copies the whole document when the owner keeps the
// previous text, which is too slow for every keystroke of a 1 MB note.
const QEvent::Type kDeliverUpdate = QEvent::Type(QEvent::registerEventType());
constexpr int kDeliverPriority = Qt::LowEventPriority - 1;

} // namespace

ReactiveEditor::ReactiveEditor(EditorSettings settings, QWidget* parent) : QWidget(parent), m_settings(std::move(settings))
{
    setObjectName(QStringLiteral("reactiveEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_view = new EditorView(m_settings.theme, m_settings.mode, this);
    m_view->setAccessibleName(QStringLiteral("Editor"));
    m_view->setObjectName(QStringLiteral("editorView"));
    m_find = new FindPanel(m_view, this);
    layout->addWidget(m_find);
    layout->addWidget(m_view, 1);

    // The initial text is loaded before the mirror and the change handlers exist, so loading it
    // never counts as a change and calls no onUpdate.
    m_view->setPlainText(m_settings.initialContent);
    m_mirror = new DocumentMirror(m_view->document()); // before anyone else reads the text on a change
    m_view->setReadOnly(!m_settings.editable);
    m_view->setLineWrapMode(m_settings.textWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The placeholder appears only for an empty note; onContentsChange clears it at the first real
    // change.
    if (m_settings.initialContent.isEmpty())
        m_view->setPlaceholderText(QStringLiteral("Start writing... Type / for commands"));
    m_view->setLinkOpener(m_settings.openLink);
    m_view->setKeyInterceptor([this](QKeyEvent* e) { return handleKey(e); });

    if (m_settings.showLineNumbers)
        m_gutter = new LineNumberGutter(m_view);
    m_spelling = new SpellCheckDecorator(m_view, m_settings.dictionaryPath);
    m_slash = new SlashMenu(m_view, this);
    if (m_settings.mode == EditorMode::Simple)
        new BracketMatcher(m_view); // owned by the view

    QTextDocument* doc = m_view->document();
    // Reveals and restyles also emit contentsChanged; only real text changes count.
    connect(doc, &QTextDocument::contentsChange, this, &ReactiveEditor::onContentsChange);
    connect(doc, &QTextDocument::contentsChanged, this, [this] {
        // Only set by onContentsChange when characters were added or removed, so a contentsChanged
        // with no such change stops here.
        if (!m_textChanged)
            return;
        m_textChanged = false;
        m_slash->refresh();
        // m_silent is set while replaceContent writes the owner's own text, so that text is not
        // handed back; the slash menu is still refreshed.
        if (m_silent || !m_settings.onUpdate)
            return;
        m_updatePending = true;
        // One queued event serves any number of changes before it runs; m_updatePending alone
        // tells flushUpdate whether to call the owner.
        if (!m_updatePosted) {
            m_updatePosted = true;
            QCoreApplication::postEvent(this, new QEvent(kDeliverUpdate), kDeliverPriority);
        }
    });
    connect(m_view, &QPlainTextEdit::cursorPositionChanged, m_slash, &SlashMenu::refresh);
    connect(m_view, &QPlainTextEdit::selectionChanged, m_slash, &SlashMenu::refresh);
    connect(m_view, &EditorView::contextMenuWanted, this, &ReactiveEditor::showContextMenu);
    connect(m_find, &FindPanel::goToLineRequested, this, &ReactiveEditor::goToLine);
    // The find panel's fields are filtered so Ctrl+F, Ctrl+G, Ctrl+L, F3 and Escape still reach
    // handleKey while the user types in them.
    for (QWidget* field : {static_cast<QWidget*>(m_find->findField()), static_cast<QWidget*>(m_find->replaceField()),
                           static_cast<QWidget*>(m_find->goToLineField())})
        field->installEventFilter(this);

    if (m_settings.autoFocus) {
        // The caret goes to the end of the first line; focus is taken from a zero timer, after the
        // constructor has returned.
        QTextCursor c(doc);
        c.movePosition(QTextCursor::EndOfBlock);
        m_view->setTextCursor(c);
        QTimer::singleShot(0, this, [this] { focus(); });
    }
}

ReactiveEditor::~ReactiveEditor()
{
    flushUpdate(); // the last keystrokes are not lost with the editor
}

bool ReactiveEditor::event(QEvent* e)
{
    if (e->type() == kDeliverUpdate) {
        // Cleared before flushing, so a change made during the owner's callback posts a fresh
        // event.
        m_updatePosted = false;
        flushUpdate();
        return true;
    }
    return QWidget::event(e);
}

void ReactiveEditor::flushUpdate()
{
    if (!m_updatePending)
        return;
    m_updatePending = false;
    m_settings.onUpdate(m_mirror->text());
}

void ReactiveEditor::onContentsChange(int, int removed, int added)
{
    // A contentsChange that neither removes nor adds characters is ignored.
    if (removed == 0 && added == 0)
        return;
    m_textChanged = true;
    if (!m_view->placeholderText().isEmpty())
        m_view->setPlaceholderText({}); // shown only until the first change
}

QString ReactiveEditor::text() const { return m_mirror->text(); }

void ReactiveEditor::replaceContent(const QString& text)
{
    flushUpdate(); // the owner's own changes first, then the replacement without a call
    // The same text changes nothing: no edit, no undo step, caret left where it is.
    if (text == m_mirror->text())
        return;
    m_silent = true;
    QTextCursor c(m_view->document());
    const int keep = m_view->textCursor().position();
    // One edit block makes the whole replacement a single undo step.
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.insertText(text);
    c.endEditBlock();
    QTextCursor caret(m_view->document());
    // The caret keeps its old offset, clamped to the last valid position: a caret at 500 with a
    // new 120-character text gives characterCount() 121, so position 120.
    caret.setPosition(std::min(keep, m_view->document()->characterCount() - 1));
    m_view->setTextCursor(caret);
    // The contentsChanged handler ran during the edit above, while m_silent was still set.
    m_silent = false;
}

void ReactiveEditor::focus()
{
    m_view->setFocus(Qt::OtherFocusReason);
}

void ReactiveEditor::openSearch()
{
    focus();
    m_find->open();
}

void ReactiveEditor::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_gutter) {
        const QRect cr = m_view->contentsRect();
        // The gutter is a child placed by hand, so it follows the view's contents rect on every
        // resize.
        m_gutter->setGeometry(cr.left(), cr.top(), m_gutter->preferredWidth(), cr.height());
    }
    if (m_slash->isVisible())
        m_slash->refresh();
}

bool ReactiveEditor::handleKey(QKeyEvent* e)
{
    // Only these four modifiers are kept, so other flags such as the keypad one do not break the
    // equality tests below.
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = e->key();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & Qt::AltModifier;
    if (ctrl && alt && key == Qt::Key_G) {
        m_find->openGoToLine();
        return true;
    }
    if (ctrl && !shift && !alt && key == Qt::Key_F) {
        openSearch();
        return true;
    }
    // F3 or Ctrl+G steps through the matches, backwards with Shift; with an empty query it opens
    // the search instead.
    if ((key == Qt::Key_F3 && !ctrl && !alt) || (ctrl && !alt && key == Qt::Key_G)) {
        if (m_find->query().isEmpty()) {
            openSearch();
            return true;
        }
        if (shift)
            m_find->findPrevious();
        else
            m_find->findNext();
        return true;
    }
    // Ctrl+Shift+L selects every occurrence: the panel's matches when it is open with a query,
    // otherwise each case-sensitive occurrence of the selection, the first as the main cursor and
    // the rest as extra cursors. With no selection the key is still consumed.
    if (ctrl && shift && !alt && key == Qt::Key_L) {
        if (m_find->isVisible() && !m_find->query().isEmpty()) {
            m_find->selectAllMatches();
        } else {
            const QTextCursor c = m_view->textCursor();
            if (!c.hasSelection())
                return true;
            const QString needle = c.selectedText();
            QList<QTextCursor> all;
            int pos = 0;
            for (;;) {
                QTextCursor f = m_view->document()->find(needle, pos, QTextDocument::FindCaseSensitively);
                if (f.isNull())
                    break;
                all.append(f);
                // The next search starts at the end of the previous match, so occurrences never
                // overlap: "aa" in "aaa" is found once.
                pos = f.selectionEnd();
            }
            if (!all.isEmpty()) {
                const QTextCursor first = all.takeFirst();
                m_view->setTextCursor(first);
                m_view->setExtraCursors(all);
            }
        }
        return true;
    }
    // Escape closes the panel only when it is visible; otherwise false lets the view handle it.
    if (key == Qt::Key_Escape && mods == Qt::NoModifier && m_find->isVisible()) {
        m_find->close();
        return true;
    }
    return false;
}

bool ReactiveEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // These keys are claimed on ShortcutOverride so the line edit and window shortcuts do not
        // take them; the KeyPress then goes to handleKey, and any key it declines is processed as
        // usual.
        const bool ours = k->key() == Qt::Key_F3 || k->key() == Qt::Key_Escape
            || ((k->modifiers() & Qt::ControlModifier)
                && (k->key() == Qt::Key_F || k->key() == Qt::Key_G || k->key() == Qt::Key_L));
        if (ours) {
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            if (handleKey(k))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReactiveEditor::editTitle()
{
    QTextBlock first = m_view->document()->firstBlock();
    // A leading heading marker is left out of the selection: for "## Notes" only "Notes" is
    // selected; without a marker the whole first line is.
    static const QRegularExpression heading(QStringLiteral("^\\s*#{1,6}\\s+"));
    const QString text = first.text();
    const QRegularExpressionMatch m = heading.match(text);
    const int start = m.hasMatch() ? int(m.capturedLength()) : 0;
    QTextCursor c(m_view->document());
    c.setPosition(first.position() + start);
    c.setPosition(first.position() + int(text.size()), QTextCursor::KeepAnchor);
    m_view->setTextCursor(c);
    focus();
    m_view->ensureCursorVisible();
}

void ReactiveEditor::replaceLineStartWith(const QString& prefix)
{
    if (m_view->isReadOnly())
        return;
    QTextCursor c = m_view->textCursor();
    // Replaces the text from the start of the block up to the caret, not the whole line: "abc|def"
    // with prefix "# " becomes "# def".
    const int end = c.position();
    c.setPosition(c.block().position());
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.insertText(prefix);
    m_view->setTextCursor(c);
    focus();
}

void ReactiveEditor::goToLine(int line)
{
    // line is 1-based and clamped to the document: 0 gives the first block, 9999 in a 10-line
    // document gives the last.
    const QTextBlock block = m_view->document()->findBlockByNumber(std::clamp(line, 1, m_view->blockCount()) - 1);
    QTextCursor c(block);
    m_view->setTextCursor(c);
    m_find->close();
    focus();
    m_view->keepCaretInView();
}

MenuItems ReactiveEditor::contextMenuItems(const QPoint& viewportPos)
{
    MenuItems items;
    // Spelling suggestions for a misspelt word under the pointer come first.
    const int position = m_view->cursorForPosition(viewportPos).position();
    const QTextCursor word = m_spelling->misspeltWordAt(position);
    if (!word.isNull() && !m_view->isReadOnly()) {
        const QStringList suggestions = m_spelling->suggestions(word.selectedText());
        for (const QString& s : suggestions) {
            // Each suggestion holds its own copy of the misspelt word's cursor; inserting replaces
            // that selection.
            items.append(MenuItem{s, QStringLiteral("check"), [this, target = QTextCursor(word), s]() mutable {
                                      target.insertText(s);
                                      m_view->setTextCursor(target);
                                  }});
        }
        if (suggestions.isEmpty())
            items.append(MenuItem{QStringLiteral("No suggestions"), QStringLiteral("x"), {}, false, false, true});
    }
    // suggestionsEnd and ownStart bound the owner's prepended items, which the loop below leaves
    // unwrapped.
    const qsizetype suggestionsEnd = items.size();
    items += m_settings.prependedContextMenuItems;
    const bool anyBefore = !items.isEmpty();
    const qsizetype ownStart = items.size();

    auto* view = m_view;
    items.append(MenuItem{QStringLiteral("Edit Title"), QStringLiteral("edit-3"), [this] { editTitle(); }, anyBefore});
    items.append(MenuItem{QStringLiteral("Cut"), QStringLiteral("scissors"), [view] {
                              QTextCursor c = view->textCursor();
                              if (!c.hasSelection() || view->isReadOnly())
                                  return;
                              if (QClipboard* cb = QGuiApplication::clipboard())
                                  cb->setText(c.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
                              c.removeSelectedText();
                              view->setTextCursor(c);
                          },
                          true});
    items.append(MenuItem{QStringLiteral("Copy"), QStringLiteral("copy"), [view] {
                              const QTextCursor c = view->textCursor();
                              if (!c.hasSelection())
                                  return;
                              if (QClipboard* cb = QGuiApplication::clipboard())
                                  cb->setText(c.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
                          }});
    items.append(MenuItem{QStringLiteral("Paste"), QStringLiteral("clipboard"), [view] {
                              QClipboard* cb = QGuiApplication::clipboard();
                              if (!cb || view->isReadOnly())
                                  return;
                              const QMimeData* data = cb->mimeData();
                              if (!data || !data->hasText())
                                  return; // nothing usable: change nothing
                              QTextCursor c = view->textCursor();
                              c.insertText(data->text());
                              view->setTextCursor(c);
                          }});
    items.append(MenuItem{QStringLiteral("Select All"), QStringLiteral("check-square"), [view] { view->selectAll(); }, true});
    items.append(MenuItem{QStringLiteral("Find in Note"), QStringLiteral("search"), [this] { openSearch(); }, true});
    items.append(MenuItem{QStringLiteral("Find in All Notes"), QStringLiteral("search"), [this] {
                              if (m_settings.setSearchOpen)
                                  m_settings.setSearchOpen(true);
                          }});
    items.append(MenuItem{QStringLiteral("Insert Heading"), QStringLiteral("type"), [this] { replaceLineStartWith(QStringLiteral("# ")); }, true});
    items.append(MenuItem{QStringLiteral("Insert List"), QStringLiteral("list"), [this] { replaceLineStartWith(QStringLiteral("- ")); }});
    // The items outlive the editor when the menu does (the owner replaces editors while a menu
    // may be open): they act only while it lives. The owner's own items are the owner's.
    const QPointer<ReactiveEditor> alive(this);
    // Every editor action is wrapped to do nothing once the editor is gone.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items[i].onPress || (i >= suggestionsEnd && i < ownStart))
            continue;
        items[i].onPress = [alive, press = std::move(items[i].onPress)] {
            if (alive)
                press();
        };
    }
    // The owner's appended items are added after the wrapping, so they stay unguarded; a copy is
    // changed, so the first one gets a separator without touching the settings.
    MenuItems appended = m_settings.appendedContextMenuItems;
    if (!appended.isEmpty())
        appended.front().separator = true;
    items += appended;
    return items;
}

void ReactiveEditor::showContextMenu(const QPoint& globalPos, const QPoint& viewportPos)
{
    const EditorTheme& t = m_settings.theme;
    // Menu colours come from the editor's theme, so the menu matches the editor.
    ContextMenuColors colors{t.bg, t.border, t.text, t.textMuted, t.accentLight, t.destructive};
    ContextMenu::popup(this, contextMenuItems(viewportPos), globalPos, colors);
}

} // namespace penlet::ui::editor
