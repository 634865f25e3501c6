/*
 * Puts a content widget under a tool-button header and can fold the content away. The section
 * takes the content as its child. setCollapsible switches the header between a plain label and a
 * clickable toggle. setOpen shows or hides the content and emits openChanged only when the state
 * flips. updateHeader runs after each change, so the arrow, cursor and focus policy follow
 * m_collapsible and m_open.
 */
#include "ui/conflict/PaneSection.h"

#include "ui/theme/ThemeService.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace penlet::ui {

PaneSection::PaneSection(const QString& label, QWidget* content, QWidget* parent)
    : QWidget(parent), m_label(label), m_header(new QToolButton(this)), m_content(content)
{
    m_header->setAccessibleName(label);
    m_header->setAutoRaise(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_content->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_header, 0, Qt::AlignLeft);
    layout->addWidget(m_content, 1);
    // Clicks do nothing while the section is not collapsible, so a fixed heading never hides its
    // pane.
    connect(m_header, &QToolButton::clicked, this, [this] {
        if (m_collapsible)
            setOpen(!m_open);
    });
    updateHeader();
    restyle();
}

void PaneSection::setCollapsible(bool collapsible)
{
    m_collapsible = collapsible;
    // Side by side every pane shows; a fold made while stacked does not carry over.
    if (!collapsible)
        setOpen(true);
    updateHeader();
}

void PaneSection::setOpen(bool open)
{
    // An unchanged state returns early, so openChanged fires only on a real flip.
    if (m_open == open)
        return;
    m_open = open;
    m_content->setVisible(open);
    updateHeader();
    Q_EMIT openChanged(open);
}

void PaneSection::updateHeader()
{
    if (!m_collapsible) {
        m_header->setText(m_label);
        m_header->setCursor(Qt::ArrowCursor);
        // A fixed heading takes no focus, which keeps it out of the tab order.
        m_header->setFocusPolicy(Qt::NoFocus);
        return;
    }
    m_header->setText((m_open ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + m_label);
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setFocusPolicy(Qt::StrongFocus);
}

void PaneSection::restyle()
{
    const UiColors c = ThemeService::currentColors();
    m_header->setFont(ThemeService::currentUiFont(12, 600));
    m_header->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 2px 0; }")
                                .arg(c.textSecondary.name()));
}

} // namespace penlet::ui
