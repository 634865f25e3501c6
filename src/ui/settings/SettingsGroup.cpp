/*
 * Lays out the settings cards and sections. A SettingsGroup stacks rows with no spacing inside a
 * 1-pixel margin and paints its own rounded outline and the hairlines between visible rows. A
 * SettingsSection stacks an optional heading and hint, then the cards made by addGroup, putting a
 * small gap between consecutive cards.
 */
#include "ui/settings/SettingsGroup.h"

#include "core/shell/Scales.h"
#include "ui/settings/SettingsLook.h"
#include "ui/theme/ThemeService.h"

#include <QPainter>
#include <QVBoxLayout>

namespace penlet::ui::settings {

SettingsGroup::SettingsGroup(QWidget* parent) : QWidget(parent), m_rows(new QVBoxLayout(this))
{
    // The 1-pixel margin keeps rows from covering the outline drawn in paintEvent.
    m_rows->setContentsMargins(1, 1, 1, 1);
    m_rows->setSpacing(0);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, qOverload<>(&QWidget::update));
}

void SettingsGroup::addRow(QWidget* row)
{
    m_rows->addWidget(row);
}

void SettingsGroup::paintEvent(QPaintEvent*)
{
    const UiColors c = ThemeService::currentColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(c.border, 1));
    painter.setBrush(c.surface);
    // The half-pixel inset puts the 1-pixel pen on whole pixels, so the outline stays sharp along
    // every edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), shell::radius::md, shell::radius::md);
    // Hairlines are filled without antialiasing so they stay exactly one pixel high.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QWidget* previous = nullptr;
    for (int i = 0; i < m_rows->count(); ++i) {
        QWidget* row = m_rows->itemAt(i)->widget();
        // Layout items with no widget, and rows hidden within the card, are skipped. For example,
        // rows A, hidden B and C give a single line, above C.
        if (!row || !row->isVisibleTo(this))
            continue;
        if (previous)
            painter.fillRect(QRect(ROW_PADDING_X, row->geometry().top(), width() - ROW_PADDING_X - 1, 1), c.border);
        previous = row;
    }
}

SettingsSection::SettingsSection(const QString& heading, const QString& hint, QWidget* parent)
    : QWidget(parent), m_column(new QVBoxLayout(this))
{
    // The top margin is the small spacing without a heading and the large spacing with one.
    m_column->setContentsMargins(shell::spacing::md, heading.isEmpty() ? shell::spacing::sm : shell::spacing::lg,
                                 shell::spacing::md, 0);
    m_column->setSpacing(0);
    if (!heading.isEmpty()) {
        // The accessible name keeps the heading's own casing, while the text shown is upper-case.
        auto* title = new ThemedLabel(heading.toUpper(), Tone::Muted, 11, 500, this);
        title->setMonospace(1.4);
        title->setAccessibleName(heading);
        title->setContentsMargins(ROW_PADDING_X, 0, ROW_PADDING_X, 0);
        m_column->addWidget(title);
        m_column->addSpacing(shell::spacing::sm);
    }
    if (!hint.isEmpty()) {
        auto* line = new ThemedLabel(hint, Tone::Muted, 12, 400, this);
        line->setWordWrap(true);
        line->setContentsMargins(ROW_PADDING_X, 0, ROW_PADDING_X, 0);
        m_column->addWidget(line);
        m_column->addSpacing(shell::spacing::sm);
    }
}

SettingsGroup* SettingsSection::addGroup()
{
    // A gap is added only when the last item is a card. After a heading or hint the last item is a
    // spacer with no widget, and that spacer already gives the gap.
    if (!m_column->isEmpty() && qobject_cast<SettingsGroup*>(m_column->itemAt(m_column->count() - 1)->widget()))
        m_column->addSpacing(shell::spacing::sm);
    auto* group = new SettingsGroup(this);
    m_column->addWidget(group);
    return group;
}

void SettingsSection::addWidget(QWidget* widget)
{
    m_column->addWidget(widget);
}

} // namespace penlet::ui::settings
