/*
 * Draws one toast card by hand: a layered shadow, a rounded card, an icon coloured by type and the
 * message wrapped to at most three lines. heightForWidth and paintEvent both wrap the text with
 * wrapMessage and textRect, so the height the host lays out matches what gets drawn. The offset
 * property shifts both the painting and the close button vertically, so the host can animate it.
 * The opacity effect lets the host fade the card in and out. The close button only emits
 * closeRequested and leaves the dismissal to the host.
 */
#include "ui/common/ToastView.h"

#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolButton>

#include <cmath>

namespace penlet::ui {
namespace {

// Inner padding of the card, diameter of the icon circle, size of the close button, height of each
// text line and the line cap.
constexpr int kPadding = 14;
constexpr int kIcon = 26;
constexpr int kClose = 24;
constexpr int kLineHeight = 20;
constexpr int kMaxLines = 3;

QFont messageFont()
{
    // Without a theme service, a plain 14 px default font is used, so sizing still works.
    if (ThemeService* theme = ThemeService::current())
        return theme->uiFont(14, 500);
    QFont font;
    font.setPixelSize(14);
    return font;
}

// The message broken into lines for the given width, at most three; the third is elided when
// more text follows.
QStringList wrapMessage(const QString& message, const QFont& font, qreal width)
{
    QTextLayout layout(message, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With two lines already taken, the third line holds all the remaining text from its own
        // start, with whitespace collapsed and the end elided. A five-line message shows lines one
        // and two as laid out, then the rest squeezed into line three with an ellipsis.
        if (lines.size() == kMaxLines - 1) {
            const QString rest = message.mid(line.textStart()).simplified();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // Trimming drops the spaces left at wrap points so they don't shift the line.
        lines << message.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // An empty message still yields one line, so the card keeps a one-line height.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

} // namespace

ToastView::ToastView(const shell::Toast& toast, qint64 deadlineMs, QWidget* parent)
    : QWidget(parent)
    , m_toast(toast)
    , m_deadlineMs(deadlineMs)
    , m_opacity(new QGraphicsOpacityEffect(this))
    , m_close(new QToolButton(this))
{
    setAccessibleName(toast.message);
    setAccessibleDescription(toast.type);
    setGraphicsEffect(m_opacity);
    // Starts fully opaque; the host sets it to 0 itself before the fade-in.
    m_opacity->setOpacity(1.0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Lets the host's layout ask heightForWidth for the card's height at the stack's width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_close->setAccessibleName(QStringLiteral("Dismiss notification"));
    m_close->setToolTip(QStringLiteral("Dismiss notification"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(kClose, kClose);
    m_close->setIcon(featherIcon(QStringLiteral("x"), ThemeService::currentColors().textMuted, 16));
    m_close->setIconSize(QSize(16, 16));
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QToolButton::clicked, this, &ToastView::closeRequested);
}

void ToastView::setOffset(qreal offset)
{
    m_offset = offset;
    // The close button is a child widget, not painted, so it must be moved along with the painted
    // card.
    placeCloseButton();
    update();
}

QRectF ToastView::textRect(int width) const
{
    // Example at width 520: left = 14 + 26 + 12 = 52, right = 520 − 14 − 24 − 8 = 474, giving a
    // 422 px text column (never narrower than 40).
    const qreal left = kPadding + kIcon + 12;
    const qreal right = width - kPadding - kClose - 8;
    return QRectF(left, kPadding, std::max<qreal>(40, right - left), kLineHeight * kMaxLines);
}

int ToastView::heightForWidth(int width) const
{
    const qsizetype lines = wrapMessage(m_toast.message, messageFont(), textRect(width).width()).size();
    // Example: two lines give max(26, 40) + 28 = 68; one line gives max(26, 20) + 28 = 48, because
    // the 26 px icon never sets the height.
    return std::max(kIcon, int(lines) * kLineHeight) + 2 * kPadding;
}

QSize ToastView::sizeHint() const
{
    // Falls back to 420 px when the card has no parent.
    const int width = parentWidget() ? parentWidget()->width() : 420;
    return QSize(width, heightForWidth(width));
}

void ToastView::resizeEvent(QResizeEvent*)
{
    placeCloseButton();
}

void ToastView::placeCloseButton()
{
    // The button sits 4 px into the right padding, vertically centred, and follows the animated
    // offset.
    m_close->move(width() - kPadding - kClose + 4, (height() - kClose) / 2 + int(m_offset));
}

void ToastView::paintEvent(QPaintEvent*)
{
    const UiColors c = ThemeService::currentColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, m_offset);
    // A half-pixel inset puts the 1 px border on pixel centres, so it stays sharp.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    // A soft shadow: a few widening, fading outlines under the card.
    for (int i = 1; i <= 3; ++i) {
        QColor shadow(0, 0, 0, 10);
        painter.setPen(QPen(shadow, 1));
        painter.setBrush(Qt::NoBrush);
        // Outline i = 1 is shifted 1 px down, and i = 2 and i = 3 widen by 1 and 2 px on the sides
        // and bottom, so the faint strokes pile up below the card.
        painter.drawRoundedRect(card.adjusted(-i + 1, -i + 2, i - 1, i - 1), 12, 12);
    }
    painter.setPen(QPen(c.border, 1));
    painter.setBrush(c.surface);
    painter.drawRoundedRect(card, 12, 12);

    const bool error = m_toast.type == QLatin1String("error");
    const bool success = m_toast.type == QLatin1String("success");
    // "error" maps to destructive with alert-circle and "success" to synced with check-circle; any
    // other type gets accent with info.
    const QColor iconColor = error ? c.destructive : success ? c.synced : c.accent;
    const QString glyph = error ? QStringLiteral("alert-circle") : success ? QStringLiteral("check-circle")
                                                                           : QStringLiteral("info");
    const QRectF circle(kPadding, (height() - kIcon) / 2.0, kIcon, kIcon);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.accentLight);
    painter.drawEllipse(circle);
    const QPixmap icon = featherPixmap(glyph, iconColor, 16, devicePixelRatioF());
    // Subtracting half the 16 px pixmap centres it in the circle.
    painter.drawPixmap(circle.center() - QPointF(8, 8), icon);

    painter.setPen(c.text);
    const QFont font = messageFont();
    painter.setFont(font);
    const QRectF area = textRect(width());
    const QStringList lines = wrapMessage(m_toast.message, font, area.width());
    // Every line is a 20-pixel box with its text centred in it, whatever the face's own spacing.
    const QFontMetricsF metrics(font);
    // Example: a 68 px card with two lines gives round((68 − 40) / 2) = 14 for the top of the text
    // block.
    const qreal blockTop = std::round((height() - lines.size() * kLineHeight) / 2.0);
    // Baseline inside each line box; e.g. ascent 13 and descent 4 give round(1.5 + 13) = 15.
    const qreal inset = std::round((kLineHeight - metrics.ascent() - metrics.descent()) / 2.0 + metrics.ascent());
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(area.left(), blockTop + i * kLineHeight + inset), lines.at(i));
}

} // namespace penlet::ui
