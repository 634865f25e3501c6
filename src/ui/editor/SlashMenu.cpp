/*
 * Shows a menu below the caret's line while that line reads "/" followed only by letters, digits,
 * "_" or "-" up to the caret, listing the table entries whose label contains that filter.
 * refresh() works out visibility from the view's current cursor, rebuilds the buttons only when
 * the filtered list differs from what is shown, and places the frame under the caret line. A click
 * calls choose(), which replaces the line's text up to the caret with the item's prefix, hides the
 * menu and gives focus back to the view. m_shown mirrors the buttons on screen and is cleared
 * whenever the menu hides.
 */
#include "ui/editor/SlashMenu.h"

#include "ui/editor/EditorView.h"
#include "ui/theme/Icons.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

namespace penlet::ui::editor {

namespace {

bool isFilterChar(QChar c)
{
    // ASCII only: any other character, a space included, ends the filter, and refresh() then hides
    // the menu.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
}

} // namespace

const QList<SlashItem>& SlashMenu::items()
{
    // Table order is also the order in filtered() and on screen; the fourth field marks entries
    // whose icon text is a glyph name rather than text drawn in the box.
    static const QList<SlashItem> list = {
        {QStringLiteral("Heading 1"), QStringLiteral("H1"), QStringLiteral("# ")},
        {QStringLiteral("Heading 2"), QStringLiteral("H2"), QStringLiteral("## ")},
        {QStringLiteral("Heading 3"), QStringLiteral("H3"), QStringLiteral("### ")},
        {QStringLiteral("Bullet List"), QStringLiteral("list"), QStringLiteral("- "), true},
        {QStringLiteral("Numbered List"), QStringLiteral("1."), QStringLiteral("1. ")},
        {QStringLiteral("Blockquote"), QStringLiteral("message-square"), QStringLiteral("> "), true},
        {QStringLiteral("Code Block"), QStringLiteral("code"), QStringLiteral("```\n"), true},
        {QStringLiteral("Horizontal Rule"), QStringLiteral("minus"), QStringLiteral("---\n"), true},
    };
    return list;
}

QList<SlashItem> SlashMenu::filtered(const QString& filter)
{
    QList<SlashItem> out;
    // An empty filter (a bare "/") is contained in every label, so all eight items show; "head"
    // leaves the three headings.
    const QString f = filter.toLower();
    for (const SlashItem& item : items())
        if (item.label.toLower().contains(f))
            out.append(item);
    return out;
}

SlashMenu::SlashMenu(EditorView* view, QWidget* parent) : QFrame(parent), m_view(view)
{
    setObjectName(QStringLiteral("slashMenu"));
    setAccessibleName(QStringLiteral("Insert block"));
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(220);
    const EditorTheme& t = view->theme();
    setStyleSheet(QStringLiteral("#slashMenu { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                 "#slashMenu QLabel#slashTitle { color: %3; font-size: 11px; font-weight: 600; }"
                                 "#slashMenu QPushButton { text-align: left; border: none; padding: 6px 8px;"
                                 " color: %4; background: transparent; border-radius: 6px; font-size: 13px; }"
                                 "#slashMenu QPushButton:hover { background: %5; }")
                      .arg(t.bg.name(), t.border.name(), t.textMuted.name(), t.text.name(), t.accentLight.name()));
    // The layout is installed on this frame by its constructor, so layout() returns it from here
    // on.
    new QVBoxLayout(this);
    layout()->setContentsMargins(6, 6, 6, 6);
    layout()->setSpacing(0);
    hide();
}

constexpr int kIconBox = 24;

QIcon SlashMenu::iconBox(const SlashItem& item) const
{
    const EditorTheme& t = m_view->theme();
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels so the 24-unit box stays sharp; at a ratio of 2 the pixmap is 48 by
    // 48.
    QPixmap box(QSize(kIconBox, kIconBox) * dpr);
    box.setDevicePixelRatio(dpr);
    box.fill(Qt::transparent);
    QPainter p(&box);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    // The half-pixel inset puts the 1-pixel border on whole pixels rather than smearing it over
    // two.
    frame.addRoundedRect(QRectF(0.5, 0.5, kIconBox - 1, kIconBox - 1), 5, 5);
    p.fillPath(frame, t.surface);
    p.setPen(QPen(t.border, 1));
    p.drawPath(frame);
    if (item.glyph) {
        const int side = 14;
        // (24 - 14) / 2 = 5 centres the glyph in the box.
        const int at = (kIconBox - side) / 2;
        p.drawPixmap(at, at, featherPixmap(item.icon, t.text, side, dpr));
    } else {
        QFont f = font();
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(t.text);
        p.drawText(QRectF(0, 0, kIconBox, kIconBox), Qt::AlignCenter, item.icon);
    }
    p.end();
    return QIcon(box);
}

void SlashMenu::rebuild(const QList<SlashItem>& shown)
{
    QLayoutItem* child = nullptr;
    // Takes out the title and every old button; both the widget and its layout item are deleted,
    // so the layout is empty before the new list goes in.
    while ((child = layout()->takeAt(0)) != nullptr) {
        delete child->widget();
        delete child;
    }
    auto* title = new QLabel(QStringLiteral("Insert block"), this);
    title->setObjectName(QStringLiteral("slashTitle"));
    title->setContentsMargins(8, 2, 8, 4);
    layout()->addWidget(title);
    for (const SlashItem& item : shown) {
        auto* b = new QPushButton(iconBox(item), item.label, this);
        b->setIconSize(QSize(kIconBox, kIconBox));
        b->setAccessibleName(item.label);
        b->setFocusPolicy(Qt::NoFocus);
        // Only the label is captured; choose() looks the item up again in the table by that label.
        const QString label = item.label;
        connect(b, &QPushButton::clicked, this, [this, label] { choose(label); });
        layout()->addWidget(b);
    }
    m_shown = shown;
}

void SlashMenu::refresh()
{
    const QTextCursor c = m_view->textCursor();
    auto hideMenu = [this] {
        m_shown.clear();
        hide();
    };
    // hideMenu returns void, so "return hideMenu()" hides and leaves in one statement.
    if (c.hasSelection() || m_view->isReadOnly())
        return hideMenu();
    // Only the text from the line's start to the caret counts; whatever follows the caret does not
    // affect the filter.
    const QString before = c.block().text().left(c.positionInBlock());
    if (!before.startsWith(u'/'))
        return hideMenu();
    // Index 1 skips the slash itself: "/h1" passes, "/h 1" hides the menu.
    for (qsizetype i = 1; i < before.size(); ++i)
        if (!isFilterChar(before[i]))
            return hideMenu();
    const QList<SlashItem> shown = filtered(before.mid(1));
    if (shown.isEmpty())
        return hideMenu();
    // While visible with the same labels in the same order, the buttons are kept instead of being
    // recreated on each keystroke.
    if (!isVisible() || shown.size() != m_shown.size() || !std::equal(shown.begin(), shown.end(), m_shown.begin(),
                                                                     [](const SlashItem& a, const SlashItem& b) { return a.label == b.label; }))
        rebuild(shown);
    // 4 units below the caret line, aligned with the line's left edge
    const QTextBlock block = c.block();
    const QRectF geometry = m_view->blockGeometry(block);
    const QTextLine line = block.layout()->lineForTextPosition(c.positionInBlock());
    // Without a valid layout line for the caret, the block's bottom is used.
    const qreal lineBottom = geometry.top() + (line.isValid() ? line.y() + line.height() : geometry.height());
    const qreal lineLeft = geometry.left() + (line.isValid() ? line.x() : 0);
    // The menu lives in parentWidget(), so the viewport point is mapped into that widget's
    // coordinates.
    const QPoint at = m_view->viewport()->mapTo(parentWidget(), QPoint(qRound(lineLeft), qRound(lineBottom) + 4));
    adjustSize();
    // Width never drops below 220, matching the minimum width set in the constructor.
    resize(std::max(220, sizeHint().width()), sizeHint().height());
    move(at);
    show();
    raise();
}

QStringList SlashMenu::visibleLabels() const
{
    QStringList out;
    if (!isVisible())
        return out;
    for (const SlashItem& item : m_shown)
        out << item.label;
    return out;
}

void SlashMenu::choose(const QString& label)
{
    for (const SlashItem& item : items()) {
        // In a read-only view every item is skipped, so nothing is inserted, but the menu still
        // hides below.
        if (item.label != label || m_view->isReadOnly())
            continue;
        QTextCursor c = m_view->textCursor();
        const int end = c.position();
        // Selects from the line's start to the caret, which is "/filter", so insertText replaces
        // it: "/he" with the caret at column 3 becomes "# ".
        c.setPosition(c.block().position());
        c.setPosition(end, QTextCursor::KeepAnchor);
        c.insertText(item.prefix);
        m_view->setTextCursor(c);
        break;
    }
    m_shown.clear();
    hide();
    m_view->setFocus();
}

} // namespace penlet::ui::editor
