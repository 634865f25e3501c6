/*
 * Draws a pill button with the date text and, while pressable, a calendar glyph before it.
 * setPressable switches enabled state, cursor, focus, tooltip and accessible name together. Both
 * setters call updateGeometry because sizeHint measures the text and glyph with the current UI
 * font.
 */
#include "ui/journal/JournalDocHeader.h"

#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QFontMetrics>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace penlet::ui {

namespace {

constexpr int PAD_X = 12;
constexpr int HEIGHT = 28;
constexpr int GLYPH = 13;
constexpr int GAP = 6;

} // namespace

JournalDocHeader::JournalDocHeader(QWidget* parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Applies the pressable cursor, focus, name and tooltip, which the member's default alone does
    // not set.
    setPressable(true);
    if (ThemeService* theme = ThemeService::current()) {
        connect(theme, &ThemeService::themeChanged, this, [this] { update(); });
        // A font change alters the width that sizeHint measures, so the layout is asked to query
        // it again.
        connect(theme, &ThemeService::fontsChanged, this, [this] { updateGeometry(); });
    }
}

void JournalDocHeader::setDateText(const QString& text)
{
    setText(text);
    // A pressable header keeps the name "Edit date and time"; only the plain header is named by
    // its text.
    if (!m_pressable)
        setAccessibleName(text);
    updateGeometry();
    update();
}

void JournalDocHeader::setPressable(bool pressable)
{
    m_pressable = pressable;
    setEnabled(pressable);
    setCursor(pressable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(pressable ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(pressable ? u"Edit date and time"_s : text());
    setToolTip(pressable ? u"Edit date and time"_s : QString());
    updateGeometry();
    update();
}

QSize JournalDocHeader::sizeHint() const
{
    const QFontMetrics metrics(ThemeService::currentUiFont(13, 600));
    // E.g. text 200 pixels wide gives 224, and 243 with the glyph and gap.
    int width = 2 * PAD_X + metrics.horizontalAdvance(text());
    if (m_pressable)
        width += GLYPH + GAP;
    return {width, HEIGHT};
}

void JournalDocHeader::paintEvent(QPaintEvent*)
{
    const UiColors c = ThemeService::currentColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_pressable && isDown())
        p.setOpacity(0.7);
    // The half-pixel inset puts the 1-pixel border on whole pixels. A radius of half the height
    // rounds the ends fully.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.accentLight);
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    int x = PAD_X;
    if (m_pressable) {
        featherIcon(u"calendar"_s, c.textSecondary, GLYPH)
            .paint(&p, QRect(x, (height() - GLYPH) / 2, GLYPH, GLYPH));
        x += GLYPH + GAP;
    }
    p.setFont(ThemeService::currentUiFont(13, 600));
    p.setPen(c.textSecondary);
    p.drawText(QRect(x, 0, width() - x - PAD_X + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) {
        p.setPen(QPen(c.accent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    }
}

} // namespace penlet::ui
