/*
 * Builds the find-and-replace panel and its go-to-line row, and runs every search over the
 * EditorView's document. Each search goes through findFrom, which turns the query and the three
 * option boxes into a plain find or a regular expression. matches() repeats that search from the
 * start of the document. refreshTints paints those results into the FindMatches layer, and paints
 * the main selection into CurrentMatch when it is itself a match. The tints are recomputed when
 * the query, an option, the text or the selection changes while the panel is visible, and close()
 * clears both layers.
 */
#include "ui/editor/FindPanel.h"

#include "ui/editor/EditorView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

namespace penlet::ui::editor {

namespace {

QPushButton* button(const QString& label, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setAccessibleName(label);
    b->setFocusPolicy(Qt::TabFocus); // reachable with Tab; a click leaves the focus in the field
    // Not auto-default, so the button is not made a default button that Return would press.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* field(const QString& name, QWidget* parent)
{
    auto* f = new QLineEdit(parent);
    f->setPlaceholderText(name);
    f->setAccessibleName(name);
    f->setClearButtonEnabled(false);
    return f;
}

// Only the tint layer is capped; matches() still collects every match, so select-all and
// replace-all reach them all.
constexpr int kTintCap = 5000; // beyond this many matches only the first ones are tinted

} // namespace

FindPanel::FindPanel(EditorView* view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("findPanel"));
    setAccessibleName(QStringLiteral("Find and replace"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 6, 8, 6);
    outer->setSpacing(4);

    // The find row holds both the find and replace rows; open() shows it and hides the go-to row,
    // and openGoToLine() does the reverse.
    m_findRow = new QWidget(this);
    auto* grid = new QVBoxLayout(m_findRow);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* row1 = new QHBoxLayout;
    m_find = field(QStringLiteral("Find"), m_findRow);
    m_matchCase = new QCheckBox(QStringLiteral("match case"), m_findRow);
    m_regexp = new QCheckBox(QStringLiteral("regexp"), m_findRow);
    m_byWord = new QCheckBox(QStringLiteral("by word"), m_findRow);
    // The check boxes take focus only through Tab, so clicking one leaves the focus in the field,
    // as with the buttons.
    for (QCheckBox* box : {m_matchCase, m_regexp, m_byWord}) {
        box->setAccessibleName(box->text());
        box->setFocusPolicy(Qt::TabFocus);
    }
    auto* next = button(QStringLiteral("next"), m_findRow);
    auto* previous = button(QStringLiteral("previous"), m_findRow);
    auto* all = button(QStringLiteral("all"), m_findRow);
    auto* closeButton = button(QStringLiteral("close"), m_findRow);
    row1->addWidget(m_find, 1);
    row1->addWidget(next);
    row1->addWidget(previous);
    row1->addWidget(all);
    row1->addWidget(m_matchCase);
    row1->addWidget(m_regexp);
    row1->addWidget(m_byWord);
    row1->addWidget(closeButton);
    auto* row2 = new QHBoxLayout;
    m_replace = field(QStringLiteral("Replace"), m_findRow);
    auto* replace = button(QStringLiteral("replace"), m_findRow);
    auto* replaceAllButton = button(QStringLiteral("replace all"), m_findRow);
    row2->addWidget(m_replace, 1);
    row2->addWidget(replace);
    row2->addWidget(replaceAllButton);
    row2->addStretch();
    grid->addLayout(row1);
    grid->addLayout(row2);
    // Tab goes in reading order: along the first row, then along the second.
    const QList<QWidget*> order = {m_find,     next,     previous,  all,     m_matchCase,     m_regexp,
                                   m_byWord,   closeButton, m_replace, replace, replaceAllButton};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    m_goToRow = new QWidget(this);
    auto* row3 = new QHBoxLayout(m_goToRow);
    row3->setContentsMargins(0, 0, 0, 0);
    row3->addWidget(new QLabel(QStringLiteral("Go to line:"), m_goToRow));
    m_goTo = field(QStringLiteral("Go to line"), m_goToRow);
    row3->addWidget(m_goTo, 1);
    outer->addWidget(m_findRow);
    outer->addWidget(m_goToRow);
    // Hidden until openGoToLine() shows it.
    m_goToRow->hide();

    connect(next, &QPushButton::clicked, this, &FindPanel::findNext);
    connect(previous, &QPushButton::clicked, this, &FindPanel::findPrevious);
    connect(all, &QPushButton::clicked, this, &FindPanel::selectAllMatches);
    connect(closeButton, &QPushButton::clicked, this, &FindPanel::close);
    connect(replace, &QPushButton::clicked, this, &FindPanel::replaceCurrent);
    connect(replaceAllButton, &QPushButton::clicked, this, &FindPanel::replaceAll);
    // Any change to the query or an option retints at once, so matches are searched on every
    // keystroke in the field.
    connect(m_find, &QLineEdit::textChanged, this, &FindPanel::refreshTints);
    for (QCheckBox* box : {m_matchCase, m_regexp, m_byWord})
        connect(box, &QCheckBox::toggled, this, &FindPanel::refreshTints);
    connect(m_find, &QLineEdit::returnPressed, this, &FindPanel::findNext);
    connect(m_replace, &QLineEdit::returnPressed, this, &FindPanel::replaceCurrent);
    // Input that is not a number after trimming emits nothing; the number is passed on as typed,
    // with no range check here.
    connect(m_goTo, &QLineEdit::returnPressed, this, [this] {
        bool ok = false;
        const int line = m_goTo->text().trimmed().toInt(&ok);
        if (ok)
            Q_EMIT goToLineRequested(line);
    });
    // Retints after edits only while the panel is visible, so typing costs no search while it is
    // hidden.
    connect(view->document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if (isVisible() && (removed || added))
            refreshTints();
    });
    // Selection changes retint so that the CurrentMatch layer follows the main selection.
    connect(view, &QPlainTextEdit::selectionChanged, this, [this] {
        if (isVisible())
            refreshTints();
    });
    // The panel starts hidden; open() or openGoToLine() shows it.
    hide();
}

void FindPanel::open()
{
    m_goToRow->hide();
    m_findRow->show();
    const QTextCursor c = m_view->textCursor();
    // A selection across lines contains U+2029 in selectedText and is not copied into the one-line
    // field.
    if (c.hasSelection() && !c.selectedText().contains(QChar::ParagraphSeparator))
        m_find->setText(c.selectedText());
    show();
    m_find->setFocus();
    // Selecting the field's text lets the next keystroke replace the seeded query.
    m_find->selectAll();
    // Retinted explicitly: while hidden, the document and selection handlers skipped their
    // refresh, and setText with an unchanged query emits no textChanged.
    refreshTints();
}

void FindPanel::openGoToLine()
{
    m_findRow->hide();
    m_goToRow->show();
    show();
    m_goTo->clear();
    m_goTo->setFocus();
}

void FindPanel::close()
{
    hide();
    // Clearing both layers removes every tint this panel drew.
    m_view->selections().set(ExtraSelectionOwner::Layer::FindMatches, {});
    m_view->selections().set(ExtraSelectionOwner::Layer::CurrentMatch, {});
    m_view->setFocus();
}

QString FindPanel::query() const { return m_find->text(); }
void FindPanel::setQuery(const QString& query) { m_find->setText(query); }
void FindPanel::setReplacement(const QString& replacement) { m_replace->setText(replacement); }

void FindPanel::setOptions(bool matchCase, bool regexp, bool byWord)
{
    m_matchCase->setChecked(matchCase);
    m_regexp->setChecked(regexp);
    m_byWord->setChecked(byWord);
}

// Returns a null cursor when the query is empty, the pattern is invalid or nothing is found from
// position in the given direction.
QTextCursor FindPanel::findFrom(int position, bool backward) const
{
    const QString q = query();
    if (q.isEmpty())
        return {};
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    if (m_matchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    QTextDocument* doc = m_view->document();
    if (m_regexp->isChecked() || m_byWord->isChecked()) {
        // With by word alone, the query is escaped so that it matches literally; for example, the
        // dot in a.b then matches only a dot. The non-capturing group keeps an alternation such as
        // x|y inside both word boundaries.
        QString pattern = m_regexp->isChecked() ? q : QRegularExpression::escape(q);
        if (m_byWord->isChecked())
            pattern = QStringLiteral("\\b(?:") + pattern + QStringLiteral(")\\b");
        // Case is set through the pattern option here: case-insensitive unless match case is
        // checked.
        QRegularExpression re(pattern, m_matchCase->isChecked() ? QRegularExpression::NoPatternOption
                                                                : QRegularExpression::CaseInsensitiveOption);
        if (!re.isValid())
            return {};
        QTextCursor found = doc->find(re, position, flags);
        // an empty match would never advance
        return found.hasSelection() ? found : QTextCursor();
    }
    return doc->find(q, position, flags);
}

// Scans forward from position 0, each search starting at the previous match's end, so matches
// never overlap; for example, the query aa in aaaa gives two matches, at 0 and 2. Each returned
// match has a selection, so pos strictly increases and the loop ends.
QList<QTextCursor> FindPanel::matches() const
{
    QList<QTextCursor> list;
    int pos = 0;
    for (;;) {
        QTextCursor c = findFrom(pos, false);
        if (c.isNull())
            break;
        list.append(c);
        pos = c.selectionEnd();
    }
    return list;
}

// A selection counts only when a forward search from its start finds exactly the same span; with
// the query ab in abc, selecting 0..2 is a match but 0..1 is not.
bool FindPanel::isMatch(const QTextCursor& c) const
{
    if (!c.hasSelection())
        return false;
    const QTextCursor found = findFrom(c.selectionStart(), false);
    return !found.isNull() && found.selectionStart() == c.selectionStart() && found.selectionEnd() == c.selectionEnd();
}

void FindPanel::refreshTints()
{
    QList<QTextEdit::ExtraSelection> tints;
    const EditorTheme& theme = m_view->theme();
    const QList<QTextCursor> all = matches();
    for (const QTextCursor& c : all) {
        if (tints.size() >= kTintCap)
            break;
        QTextEdit::ExtraSelection s;
        s.cursor = c;
        s.format.setBackground(theme.accentLight);
        tints.append(s);
    }
    m_view->selections().set(ExtraSelectionOwner::Layer::FindMatches, tints);
    QList<QTextEdit::ExtraSelection> current;
    const QTextCursor main = m_view->textCursor();
    // The current match gets white text on the accent and is painted over the tints, since
    // CurrentMatch is the last layer joined.
    if (isMatch(main)) {
        QTextEdit::ExtraSelection s;
        s.cursor = main;
        s.format.setBackground(theme.accent);
        s.format.setForeground(Qt::white);
        current.append(s);
    }
    m_view->selections().set(ExtraSelectionOwner::Layer::CurrentMatch, current);
    // Repaints the viewport so that the new layers show at once.
    m_view->viewport()->update();
}

// Searches from the selection's end so the current match is skipped, and wraps to the document
// start when nothing follows. Returns false only when no match is found at all.
bool FindPanel::findNext()
{
    const QTextCursor c = m_view->textCursor();
    QTextCursor found = findFrom(c.selectionEnd(), false);
    if (found.isNull())
        found = findFrom(0, false); // wrap around
    if (found.isNull())
        return false;
    m_view->setTextCursor(found);
    m_view->keepCaretInView();
    refreshTints();
    return true;
}

bool FindPanel::findPrevious()
{
    const QTextCursor c = m_view->textCursor();
    QTextCursor found = findFrom(c.selectionStart(), true);
    if (found.isNull())
        found = findFrom(m_view->document()->characterCount() - 1, true);
    if (found.isNull())
        return false;
    m_view->setTextCursor(found);
    refreshTints();
    return true;
}

// The first match becomes the main cursor and the rest become extra cursors; focus moves to the
// view so the next keystroke edits every match.
void FindPanel::selectAllMatches()
{
    QList<QTextCursor> all = matches();
    if (all.isEmpty())
        return;
    const QTextCursor main = all.takeFirst();
    m_view->setTextCursor(main);
    m_view->setExtraCursors(all);
    m_view->setFocus();
}

// Without regexp the replacement text is literal. With regexp, the matched text is matched again
// against the query to get its groups. Then $& and $0 to $9 are expanded and $$ becomes $; any
// other $ is kept. For example, the query (a)(b) on ab with the replacement $2$1 gives ba.
QString FindPanel::replacementFor(const QTextCursor& match) const
{
    const QString replacement = m_replace->text();
    if (!m_regexp->isChecked())
        return replacement;
    QRegularExpression re(query(), m_matchCase->isChecked() ? QRegularExpression::NoPatternOption
                                                           : QRegularExpression::CaseInsensitiveOption);
    const QString text = match.selectedText();
    const QRegularExpressionMatch m = re.match(text);
    // If matching again fails, the replacement is inserted literally.
    if (!m.hasMatch())
        return replacement;
    QString out;
    for (int i = 0; i < replacement.size(); ++i) {
        const QChar ch = replacement[i];
        if (ch == u'$' && i + 1 < replacement.size()) {
            const QChar n = replacement[i + 1];
            if (n == u'&') {
                out += m.captured(0);
                ++i;
                continue;
            }
            if (n.isDigit()) {
                // Only one digit is read, so $12 is group 1 followed by the character 2; a group
                // the pattern lacks yields empty text.
                out += m.captured(n.digitValue());
                ++i;
                continue;
            }
            if (n == u'$') {
                out += u'$';
                ++i;
                continue;
            }
        }
        out += ch;
    }
    return out;
}

void FindPanel::replaceCurrent()
{
    if (m_view->isReadOnly())
        return;
    QTextCursor c = m_view->textCursor();
    // When the selection is not a match, this press only moves to the next match and replaces
    // nothing.
    if (!isMatch(c)) {
        findNext();
        return;
    }
    c.insertText(replacementFor(c));
    // After insertText the cursor sits at the end of the new text, so findNext continues after it
    // rather than matching the replacement again.
    m_view->setTextCursor(c);
    findNext();
}

void FindPanel::replaceAll()
{
    if (m_view->isReadOnly())
        return;
    QList<QTextCursor> all = matches();
    if (all.isEmpty())
        return;
    // Replacements are computed before any edit, while every cursor still spans its original match
    // text.
    QList<QString> replacements;
    for (const QTextCursor& c : all)
        replacements.append(replacementFor(c));
    QTextCursor edit(m_view->document());
    edit.beginEditBlock(); // one undo step for all replacements
    // Replacing from the last match to the first means each edit lies after the matches still to
    // be replaced, so their positions are not shifted.
    for (qsizetype i = all.size() - 1; i >= 0; --i)
        all[i].insertText(replacements[i]);
    edit.endEditBlock();
    // Retints against the edited text; with a query that no longer occurs, both layers become
    // empty.
    refreshTints();
}

} // namespace penlet::ui::editor
