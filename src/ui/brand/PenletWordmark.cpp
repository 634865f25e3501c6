/*
 * Draws the lower-cased product name as a word mark: every letter but the last two in a text
 * colour, the last two in an accent, continuing on the same baseline. The static font() and
 * paint() let other painters draw it without the widget. The widget sizes itself from the font
 * metrics in sizeHint and centres the baseline vertically in paintEvent. It takes its colours from
 * the current theme, or fixed colours without one. It repaints on theme changes and re-asks
 * layouts for its size when fonts change.
 */
#include "ui/brand/PenletWordmark.h"

#include "core/common/AppIdentity.h"
#include "ui/theme/ThemeService.h"

#include <QPainter>

#include <cmath>

namespace penlet::ui {
namespace {

QString word()
{
    return identity::productName().toLower();
}

} // namespace

PenletWordmark::PenletWordmark(int size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setAccessibleName(identity::productName());
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (ThemeService* theme = ThemeService::current()) {
        connect(theme, &ThemeService::themeChanged, this, qOverload<>(&QWidget::update));
        // A font change alters the metrics, so layouts must query sizeHint again.
        connect(theme, &ThemeService::fontsChanged, this, &QWidget::updateGeometry);
    }
}

QFont PenletWordmark::font(int size)
{
    QFont font;
    if (ThemeService* theme = ThemeService::current()) {
        font = theme->uiFont(size, 500);
    } else {
        font.setPixelSize(size);
        font.setWeight(QFont::Medium);
    }
    // Tightens each letter by 2 % of the size: at size 32, each advance shrinks by 0.64 px.
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.02 * size);
    return font;
}

QSize PenletWordmark::sizeHint() const
{
    // The line is as tall as the size, but the descender of "p" reaches below it; the widget
    // keeps room for the whole glyphs so nothing is clipped.
    const QFontMetricsF metrics(font(m_size));
    const qreal height = std::max<qreal>(m_size, metrics.ascent() + metrics.descent());
    // The 2 extra pixels cover the 1 px left offset that paintEvent draws from, plus 1 px on the
    // right.
    return QSize(int(std::ceil(metrics.horizontalAdvance(word()))) + 2, int(std::ceil(height)));
}

void PenletWordmark::paint(QPainter& painter, const QPointF& origin, int size, const QColor& text,
                           const QColor& accent)
{
    const QString name = word();
    const QString head = name.left(name.size() - 2);
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(size));
    const QFontMetricsF metrics(painter.font());
    painter.setPen(text);
    painter.drawText(origin, head);
    painter.setPen(accent);
    // The tail starts where the head's advance ends, so both parts read as one word with the same
    // spacing.
    painter.drawText(origin + QPointF(metrics.horizontalAdvance(head), 0), name.right(2));
    painter.restore();
}

void PenletWordmark::paintEvent(QPaintEvent*)
{
    const ThemeService* theme = ThemeService::current();
    const QColor text = theme ? theme->colors().text : QColor(0x2A, 0x1F, 0x14);
    const QColor accent = theme ? theme->colors().accent : QColor(0xD9, 0x77, 0x42);
    const QFontMetricsF metrics(font(m_size));
    // Centres the glyph box between ascent and descent: with height 40, ascent 30 and descent 8,
    // the baseline is (40 + 30 − 8) / 2 = 31, so the text spans from 1 to 39.
    const qreal baseline = (height() + metrics.ascent() - metrics.descent()) / 2.0;
    QPainter painter(this);
    paint(painter, QPointF(1, baseline), m_size, text, accent);
}

} // namespace penlet::ui
