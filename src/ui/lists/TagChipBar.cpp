/*
 * Shows a horizontal strip of checkable tag chips inside a frameless scroll area whose scroll bars
 * are always off. setTags rebuilds the chips, and setSelectedTag and theme changes only restyle
 * them. Each chip stores its tag in a "tag" property. restyle compares that property with the
 * selected tag, so the empty tag marks "All" as chosen. A click emits tagChosen with the chip's
 * tag; the bar does not change its selection itself.
 */
#include "ui/lists/TagChipBar.h"

#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace penlet::ui {

TagChipBar::TagChipBar(QWidget* parent)
    : QScrollArea(parent), m_strip(new QWidget(this)), m_row(new QHBoxLayout(m_strip))
{
    setAccessibleName(u"Tags"_s);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    m_row->setContentsMargins(16, 0, 16, 8);
    m_row->setSpacing(8);
    setWidget(m_strip);
    viewport()->setAutoFillBackground(false);
    m_strip->setAutoFillBackground(false);
    // Chips follow theme changes only when a theme service exists at construction.
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &TagChipBar::restyle);
    rebuild();
}

void TagChipBar::setTags(const QStringList& tags)
{
    // An unchanged list keeps the existing chips rather than deleting and recreating them.
    if (tags == m_tags)
        return;
    m_tags = tags;
    rebuild();
}

void TagChipBar::setSelectedTag(const QString& tag)
{
    if (tag == m_selected)
        return;
    m_selected = tag;
    restyle();
}

void TagChipBar::rebuild()
{
    qDeleteAll(m_chips);
    m_chips.clear();
    // Removes the remaining layout items, including the trailing stretch, so the next build starts
    // from an empty row.
    while (m_row->count() > 0)
        delete m_row->takeAt(0);
    // The leading empty string becomes the "All" chip, ahead of the tags in their given order.
    QStringList values{QString()};
    values.append(m_tags);
    for (const QString& tag : values) {
        auto* chip = new QToolButton(m_strip);
        chip->setText(tag.isEmpty() ? u"All"_s : u"#"_s + tag);
        chip->setAccessibleName(chip->text());
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setProperty("tag", tag);
        // The tag is captured by value, so each chip keeps its own tag after the loop moves on.
        connect(chip, &QToolButton::clicked, this, [this, tag] { Q_EMIT tagChosen(tag); });
        m_row->addWidget(chip);
        m_chips.append(chip);
    }
    m_row->addStretch(1);
    restyle();
    // The bar's height is fixed to the strip's natural height, so it takes only one row of chips.
    setFixedHeight(m_strip->sizeHint().height());
}

void TagChipBar::restyle()
{
    const UiColors c = ThemeService::currentColors();
    const QFont font = ThemeService::currentUiFont(13, 500);
    for (QToolButton* chip : m_chips) {
        // The check state is set from the selection on every restyle, which overrides any toggle a
        // click made.
        const bool on = chip->property("tag").toString() == m_selected;
        chip->setChecked(on);
        chip->setFont(font);
        chip->setStyleSheet(
            u"QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 14px;"
            " padding: 4px 12px; }"_s.arg(on ? c.accent.name() : c.textSecondary.name(),
                                          on ? c.accentLight.name() : c.surface.name(),
                                          on ? c.accentLight.name() : c.border.name()));
    }
}

} // namespace penlet::ui
