/*
 * Draws a passphrase strength meter. A private Bar widget paints four rounded segments from its
 * own strength field, and a plain-text label under it shows the verdict. setVerdict copies the
 * strength into both the meter and the bar and sets the label and its accessible description. It
 * then calls restyle, which recolours the label and repaints the bar; restyle also runs on each
 * theme change.
 */
#include "ui/auth/StrengthMeter.h"

#include "ui/auth/AuthPage.h"
#include "ui/theme/ThemeService.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace penlet::ui {

class StrengthMeter::Bar : public QWidget
{
public:
    explicit Bar(QWidget* parent) : QWidget(parent) { setFixedHeight(6); }
    int strength = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const UiColors c = AuthPage::colors();
        // Strength 3 or more fills in the accent colour; anything lower fills in the warning
        // colour.
        const QColor filled = strength >= 3 ? c.accent : AuthPage::warningColor();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        constexpr int gap = 6;
        // Three 6 px gaps are taken out and the rest is split four ways. Example: width 200 gives
        // (200 − 18) / 4 = 45.5, with segments starting at 0, 51.5, 103 and 154.5.
        const qreal segment = (width() - 3.0 * gap) / 4.0;
        for (int i = 1; i <= 4; ++i) {
            // Segment i is filled when i ≤ strength, so strength 0 fills none and 4 or more fills
            // all.
            painter.setBrush(i <= strength ? filled : c.border);
            painter.drawRoundedRect(QRectF((i - 1) * (segment + gap), 0, segment, height()), 3, 3);
        }
    }
};

StrengthMeter::StrengthMeter(QWidget* parent)
    : QWidget(parent), m_bar(new Bar(this)), m_label(new QLabel(this))
{
    setAccessibleName(QStringLiteral("Master key strength"));
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_bar);
    column->addWidget(m_label);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &StrengthMeter::restyle);
    restyle();
}

void StrengthMeter::setVerdict(const crypto::PassphraseVerdict& verdict)
{
    m_strength = verdict.strength;
    m_bar->strength = verdict.strength;
    // A failing verdict with no reason leaves the line empty.
    m_label->setText(verdict.ok ? QStringLiteral("Looks good") : verdict.reason.value_or(QString()));
    setAccessibleDescription(m_label->text());
    restyle();
}

QString StrengthMeter::verdictText() const
{
    return m_label->text();
}

void StrengthMeter::restyle()
{
    // The text uses the same threshold of 3 as the bar, so the label and the segments change
    // colour together.
    const QColor color = m_strength >= 3 ? AuthPage::colors().text : AuthPage::warningColor();
    if (ThemeService* theme = ThemeService::current())
        m_label->setFont(theme->uiFont(13, 500));
    m_label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: transparent; }").arg(color.name()));
    m_bar->update();
}

} // namespace penlet::ui
