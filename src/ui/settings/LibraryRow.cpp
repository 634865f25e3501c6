/*
 * Builds one library surface row: a painted icon tile, the title with a status word, a wrapped
 * description and a toggle switch. Clicks on the switch are passed on as `toggled`. setState sets
 * the switch position, whether it is enabled, the tile's look and the status word and tone
 * together, so the owner calls it to show the state it kept.
 */
#include "ui/settings/LibraryRow.h"

#include "core/shell/Themes.h"
#include "ui/common/ToggleSwitch.h"
#include "ui/settings/SettingsLook.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace penlet::ui::settings {
namespace {

// 32 × 32, radius 8: the glyph in `accent` on a faint accent tint while on; muted on `bg` while off.
class IconTile : public QWidget
{
public:
    // The fixed 32 × 32 size makes the layout give the tile exactly the square it paints.
    IconTile(const QString& glyph, QWidget* parent) : QWidget(parent), m_glyph(glyph) { setFixedSize(32, 32); }
    void setOn(bool on)
    {
        m_on = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const UiColors c = ThemeService::currentColors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = c.bg;
        QColor outline = c.border;
        // While on, the fill is accent at alpha 0x1A (26 of 255, about 10 %) and the outline is
        // accent at 0x33 (51, 20 %).
        if (m_on) {
            fill = c.accent;
            fill.setAlpha(0x1A);
            outline = c.accent;
            outline.setAlpha(0x33);
        }
        painter.setPen(QPen(outline, 1));
        painter.setBrush(fill);
        // The half-pixel offset puts the 1-pixel outline on whole pixels, and 31 × 31 keeps it
        // inside the 32 × 32 widget.
        painter.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 8, 8);
        // The 16-pixel glyph at (8, 8) sits centred in the 32-pixel tile.
        painter.drawPixmap(QPointF(8, 8), featherPixmap(m_glyph, m_on ? c.accent : c.textMuted, 16, devicePixelRatioF()));
    }

private:
    QString m_glyph;
    // Starts on until the owner's first setState.
    bool m_on = true;
};

} // namespace

LibraryRow::LibraryRow(const QString& glyph, const QString& title, const QString& description,
                       const QString& switchName, QWidget* parent)
    : QWidget(parent), m_tile(new IconTile(glyph, this)), m_status(new ThemedLabel(QString(), Tone::Accent, 10, 500, this)),
      m_switch(new ToggleSwitch(this))
{
    setAccessibleName(title);
    m_switch->setAccessibleName(switchName);
    m_status->setMonospace(1.0);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new ThemedLabel(title, Tone::Text, 15, 600, this));
    // Baseline alignment keeps the 10-point status word on the 15-point title's baseline.
    heading->addWidget(m_status, 0, Qt::AlignBaseline);
    heading->addStretch(1);
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    text->addLayout(heading);
    auto* about = new ThemedLabel(description, Tone::Secondary, 13, 400, this);
    about->setWordWrap(true);
    text->addWidget(about);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(ROW_PADDING_X, ROW_PADDING_Y, ROW_PADDING_X - 2, ROW_PADDING_Y);
    row->setSpacing(12);
    // Top alignment keeps the tile beside the title when the description wraps onto several lines.
    row->addWidget(m_tile, 0, Qt::AlignTop);
    row->addLayout(text, 1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // The switch's checked state after the click is passed on unchanged.
    connect(m_switch, &ToggleSwitch::clicked, this, &LibraryRow::toggled);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, m_tile, qOverload<>(&QWidget::update));
}

void LibraryRow::setState(bool on, bool locked)
{
    // setCheckedInstantly runs only when the position differs, so a switch already in place is
    // left alone.
    if (m_switch->isChecked() != on)
        m_switch->setCheckedInstantly(on);
    m_switch->setEnabled(!locked);
    // m_tile is declared as QWidget*, but the constructor always stores an IconTile there, which
    // is why the static_cast holds.
    static_cast<IconTile*>(m_tile)->setOn(on);
    m_status->setText(on ? QStringLiteral("VISIBLE") : QStringLiteral("HIDDEN"));
    m_status->setTone(on ? Tone::Accent : Tone::Muted);
}

QString LibraryRow::status() const
{
    return m_status->text();
}

} // namespace penlet::ui::settings
