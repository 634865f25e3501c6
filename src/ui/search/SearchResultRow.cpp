/*
 * Paints one search result as a rounded card: a highlight fill when selected, a type glyph, a
 * title elided to fit left of a right-hand badge, and an optional snippet line under it. The row's
 * fixed height follows whether a snippet is set, so the list grows a row once its snippet arrives.
 * Hovering and left presses are only reported through signals; the look changes only when the
 * owner calls setSelected or setSnippet.
 */
#include "ui/search/SearchResultRow.h"

#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace penlet::ui {
namespace {

// Title-only rows are 44 high; 62 adds room for the snippet line under the title.
constexpr int kTitleOnlyHeight = 44;
constexpr int kWithSnippetHeight = 62;

// Only the exact type "journal" counts; any other type, empty included, is drawn as a note.
bool isJournal(const search::SearchResult& result)
{
    return result.entryType == u"journal";
}

} // namespace

SearchResultRow::SearchResultRow(const search::SearchResult& result, QWidget* parent)
    : QWidget(parent), m_result(result)
{
    setAccessibleName(u"Open "_s + shownTitle());
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Every row starts at the title-only height; setSnippet makes it taller once a snippet is set.
    setFixedHeight(kTitleOnlyHeight);
}

QString SearchResultRow::shownTitle() const
{
    return m_result.title.isEmpty() ? u"Untitled"_s : m_result.title;
}

void SearchResultRow::setSnippet(const QString& snippet)
{
    // An equal snippet changes nothing, so refilling the same snippet causes no height change or
    // repaint.
    if (snippet == m_snippet)
        return;
    m_snippet = snippet;
    setFixedHeight(m_snippet.isEmpty() ? kTitleOnlyHeight : kWithSnippetHeight);
    update();
}

void SearchResultRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize SearchResultRow::sizeHint() const
{
    return QSize(320, m_snippet.isEmpty() ? kTitleOnlyHeight : kWithSnippetHeight);
}

void SearchResultRow::paintEvent(QPaintEvent*)
{
    const UiColors c = ThemeService::currentColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset 6 px left and right and 2 px top and bottom, so the highlights of neighbouring rows
    // never touch.
    const QRect card = rect().adjusted(6, 2, -6, -2);
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.accentLight);
        p.drawRoundedRect(card, 8, 8);
    }

    const bool journal = isJournal(m_result);
    const qreal dpr = devicePixelRatioF();
    p.drawPixmap(QPointF(card.left() + 12, card.top() + 11),
                 featherPixmap(journal ? u"book"_s : u"file-text"_s, m_selected ? c.accent : c.textSecondary, 18, dpr));

    // Badge on the right, sized to its text.
    const QString badge = journal ? u"Journal"_s : u"Notes"_s;
    const QFont badgeFont = ThemeService::currentUiFont(11, 600);
    // Badge width is the text's advance plus 8 px padding on each side; it sits 10 px in from the
    // card's right edge.
    const int badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(badge) + 16;
    const QRect badgeRect(card.right() - 10 - badgeWidth, card.top() + 10, badgeWidth, 20);
    p.setPen(Qt::NoPen);
    QColor badgeFill = c.border;
    badgeFill.setAlphaF(m_selected ? 0.9 : 0.6);
    p.setBrush(badgeFill);
    p.drawRoundedRect(badgeRect, 10, 10);
    p.setFont(badgeFont);
    p.setPen(c.textSecondary);
    p.drawText(badgeRect, Qt::AlignCenter, badge);

    // Text starts after the glyph's 12 px margin, the 18 px glyph and a 12 px gap, 42 px from the
    // card's left edge.
    const int textLeft = card.left() + 12 + 18 + 12;
    // The title stops 10 px before the badge, so a long title is elided instead of running under
    // it.
    const int textWidth = badgeRect.left() - 10 - textLeft;
    p.setFont(ThemeService::currentUiFont(15, 600));
    p.setPen(c.text);
    const QRect titleRect(textLeft, card.top() + 8, textWidth, 22);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(p.font()).elidedText(shownTitle(), Qt::ElideRight, textWidth));
    if (!m_snippet.isEmpty()) {
        p.setFont(ThemeService::currentUiFont(13, 400));
        p.setPen(c.textSecondary);
        // The snippet is wider than the title: it runs to 10 px from the card's right edge, under
        // the badge, which only occupies the title line.
        const int snippetWidth = card.right() - 10 - textLeft;
        // In a 62 px row the card top is 2, the title spans 10 to 31 and the snippet 33 to 52.
        const QRect snippetRect(textLeft, titleRect.bottom() + 2, snippetWidth, 20);
        p.drawText(snippetRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(m_snippet, Qt::ElideRight, snippetWidth));
    }
}

void SearchResultRow::enterEvent(QEnterEvent*)
{
    Q_EMIT hovered();
}

void SearchResultRow::mousePressEvent(QMouseEvent* event)
{
    // Only the left button asks to open; other buttons are ignored.
    if (event->button() == Qt::LeftButton)
        Q_EMIT pressed();
}

} // namespace penlet::ui
