#include "ui/brand/PenletIcon.h"

#include "core/common/AppIdentity.h"
#include "ui/theme/ThemeService.h"

#include <QPainter>
#include <QPainterPath>

namespace penlet::ui {
namespace {

QColor themeAccent()
{
    if (ThemeService* theme = ThemeService::current())
        return theme->colors().accent;
    return QColor(0xD9, 0x77, 0x42);
}

} // namespace

PenletIcon::PenletIcon(int size, Variant variant, QWidget* parent)
    : QWidget(parent)
    , m_variant(variant)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("penlet"));
    setAttribute(Qt::WA_TranslucentBackground);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, qOverload<>(&QWidget::update));
}

void PenletIcon::setColors(const Colors& colors)
{
    m_colors = colors;
    update();
}

void PenletIcon::setVariant(Variant variant)
{
    m_variant = variant;
    update();
}

void PenletIcon::setTitle(const QString& title)
{
    setAccessibleName(title);
}

void PenletIcon::paint(QPainter& painter, const QRectF& target, Variant variant, const Colors& colors)
{
    const QColor accent = colors.accent.value_or(themeAccent());
    QColor b0 = colors.bg, b1 = colors.surface, line = colors.ink, eyeLeft = colors.ink, eyeRight = accent;
    switch (variant) {
    case Variant::Full:
        break;
    case Variant::Outline:
        b1 = Qt::transparent;
        break;
    case Variant::Dark:
        b0 = b1 = colors.ink;
        line = eyeLeft = colors.bg;
        break;
    case Variant::Mono:
        b0 = b1 = Qt::black;
        line = eyeLeft = eyeRight = Qt::white;
        break;
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    painter.scale(target.width() / 100.0, target.height() / 100.0);
    if (variant != Variant::Outline) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(b0);
        painter.drawRoundedRect(QRectF(0, 0, 100, 100), 22, 22);
    }
    painter.setBrush(b1);
    painter.setPen(QPen(line, 2.5));
    painter.drawRoundedRect(QRectF(22, 22, 56, 56), 8, 8);
    painter.setPen(QPen(line, 6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(40, 54), QPointF(40, 68));
    painter.drawLine(QPointF(60, 54), QPointF(60, 68));
    painter.setPen(Qt::NoPen);
    painter.setBrush(eyeLeft);
    painter.drawEllipse(QPointF(40, 40), 4.5, 4.5);
    painter.setBrush(eyeRight);
    painter.drawEllipse(QPointF(60, 40), 4.5, 4.5);
    painter.restore();
}

void PenletIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_variant, m_colors);
}

PenletWordmark::PenletWordmark(int size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
{
    setAccessibleName(identity::productName());
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, qOverload<>(&QWidget::update));
}

QFont PenletWordmark::wordFont() const
{
    QFont font = ThemeService::current() ? ThemeService::current()->uiFont(m_size, 500) : QFont();
    if (!ThemeService::current()) {
        font.setPixelSize(m_size);
        font.setWeight(QFont::Medium);
    }
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.02 * m_size);
    return font;
}

QSize PenletWordmark::sizeHint() const
{
    const QFontMetricsF metrics(wordFont());
    return QSize(int(metrics.horizontalAdvance(identity::productName().toLower())) + 2, m_size + m_size / 4);
}

void PenletWordmark::paintEvent(QPaintEvent*)
{
    const QString word = identity::productName().toLower();
    const ThemeService* theme = ThemeService::current();
    const QColor text = theme ? theme->colors().text : QColor(0x2A, 0x1F, 0x14);
    const QColor accent = theme ? theme->colors().accent : QColor(0xD9, 0x77, 0x42);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(wordFont());
    const QFontMetricsF metrics(painter.font());
    const qreal baseline = (height() + metrics.ascent() - metrics.descent()) / 2.0;
    const QString head = word.left(word.size() - 2);
    painter.setPen(text);
    painter.drawText(QPointF(0, baseline), head);
    painter.setPen(accent);
    painter.drawText(QPointF(metrics.horizontalAdvance(head), baseline), word.right(2));
}

} // namespace penlet::ui
