/*
 * Builds the top bar shown over a full-screen entry in the narrow layout and keeps it in step with
 * the panel's entry pipeline and the current theme. Back is re-emitted as backRequested, and the
 * search button opens the find panel of the panel's current editor. Pipeline state changes rerun
 * follow and theme changes rerun restyle; both are also called once at the end of construction so
 * the first paint already matches.
 */
#include "ui/entry/NarrowEntryBar.h"

#include "ui/editor/Editor.h"
#include "ui/editor/FindPanel.h"
#include "ui/editor/ReactiveEditor.h"
#include "ui/entry/MainPanel.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace penlet::ui {

NarrowEntryBar::NarrowEntryBar(MainPanel& panel, QWidget* parent)
    : QWidget(parent), m_panel(panel), m_back(new QToolButton(this)),
      m_saving(new QLabel(u"Saving..."_s, this)), m_find(new QToolButton(this))
{
    m_back->setText(u"Back"_s);
    m_back->setAccessibleName(u"Back"_s);
    m_back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_find->setAccessibleName(u"Find in note"_s);
    m_find->setToolTip(u"Find"_s);
    m_find->setAutoRaise(true);
    m_find->setCursor(Qt::PointingHandCursor);
    m_find->setIconSize(QSize(20, 20));
    m_saving->setAccessibleName(u"Saving..."_s);
    // Starts hidden, but follow runs at the end of the constructor and sets the real visibility
    // from the pipeline's saving flag.
    m_saving->hide();

    auto* row = new QHBoxLayout(this);
    // No left margin keeps Back flush with the edge; the 8 on the right keeps the search button
    // off it.
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(8);
    row->addWidget(m_back);
    row->addStretch(1);
    row->addWidget(m_saving);
    row->addWidget(m_find);

    connect(m_back, &QToolButton::clicked, this, &NarrowEntryBar::backRequested);
    connect(m_find, &QToolButton::clicked, this, &NarrowEntryBar::openFind);
    connect(&panel.pipeline(), &editing::EntryPipeline::stateChanged, this, &NarrowEntryBar::follow);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &NarrowEntryBar::restyle);
    // Both calls are needed here because the connected signals fire only on later changes; without
    // them the icons, fonts and badge state would stay unset until the first theme or pipeline
    // change.
    restyle();
    follow();
}

void NarrowEntryBar::follow()
{
    m_saving->setVisible(m_panel.pipeline().saving());
    // Find is enabled only while the pipeline holds an entry, so it greys out when no entry is
    // loaded.
    m_find->setEnabled(m_panel.pipeline().entry().has_value());
}

void NarrowEntryBar::openFind()
{
    // With no editor open the click does nothing.
    if (editor::Editor* editor = m_panel.editor())
        editor->reactiveEditor()->findPanel()->open();
}

void NarrowEntryBar::restyle()
{
    const UiColors c = ThemeService::currentColors();
    m_back->setIcon(featherIcon(u"chevron-left"_s, c.accent, 20));
    m_back->setStyleSheet(
        u"QToolButton { color: %1; border: none; padding: 10px 8px; }"_s.arg(c.accent.name()));
    m_find->setIcon(featherIcon(u"search"_s, c.textSecondary, 20));
    m_saving->setFont(ThemeService::currentUiFont(12, 500));
    m_saving->setStyleSheet(
        u"QLabel { color: %1; background: %2; border-radius: 8px; padding: 2px 8px; }"_s.arg(c.saving.name(),
                                                                                             c.bg.name()));
}

} // namespace penlet::ui
