/*
 * Lays out a warning's title and text in a column to the right of a reserved gap. paintEvent draws
 * the tinted rounded box and the alert glyph itself. restyle renders the glyph in the theme's
 * saving colour at the widget's device pixel ratio, sets fonts and label colours, and repaints. It
 * runs once at construction and again on each theme change.
 */
#include "ui/auth/WarningBox.h"

#include "ui/auth/AuthPage.h"
#include "ui/common/Accessibility.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace penlet::ui {
namespace {
constexpr int kGlyph = 18;
}

WarningBox::WarningBox(const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent), m_title(new QLabel(title, this)), m_text(new QLabel(text, this))
{
    // A group named by its title; the labels inside read the title and the warning.
    setAccessibleName(title);
    a11y::setRole(this, a11y::Role::Panel);
    for (QLabel* label : {m_title, m_text}) {
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addSpacing(kGlyph + 10); // the glyph is painted there, with the gap after it
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(m_title);
    column->addWidget(m_text);
    row->addLayout(column, 1);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &WarningBox::restyle);
    restyle();
}

void WarningBox::restyle()
{
    const UiColors c = AuthPage::colors();
    // Rendered at the current device pixel ratio so the glyph stays sharp on high-density screens.
    m_icon = featherPixmap(QStringLiteral("alert-circle"), c.saving, kGlyph, devicePixelRatioF());
    if (ThemeService* theme = ThemeService::current()) {
        m_title->setFont(theme->uiFont(14, 600));
        m_text->setFont(theme->uiFont(13));
    }
    m_title->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: transparent; }").arg(c.text.name()));
    m_text->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: transparent; }").arg(c.textSecondary.name()));
    update();
}

void WarningBox::paintEvent(QPaintEvent*)
{
    const UiColors c = AuthPage::colors();
    QColor fill = c.saving;
    // The fill is a faint wash of the saving colour and the border a stronger line of the same
    // hue, so both follow the theme.
    fill.setAlpha(0x1A);
    QColor edge = c.saving;
    edge.setAlpha(0x55);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    // The half-pixel inset keeps the 1 px border inside the widget instead of clipped at its
    // edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // In the layout's left margin, level with the title's first line.
    const QMargins margins = layout()->contentsMargins();
    // Centres the glyph on the title's first line. Example: a line height of 22 and an 18 px glyph
    // give a lift of 2. A line shorter than the glyph gives 0, so the glyph never rises above the
    // top margin.
    const int lift = std::max(0, (m_title->fontMetrics().height() - kGlyph) / 2);
    // Drawn at the left margin, inside the spacing the layout reserved for it.
    painter.drawPixmap(margins.left(), margins.top() + lift, m_icon);
}

} // namespace penlet::ui
