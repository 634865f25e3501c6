/*
 * Shows a one-line message with an Undo button after a conflict is resolved, and holds the
 * ConflictUndo it was offered until the button is pressed, the timer runs out or dismiss is
 * called. offer stores the undo, shows the bar and starts the one-shot timer. dismiss stops the
 * timer, drops the undo and hides the bar, so each of these exits leaves nothing pending.
 */
#include "ui/conflict/ConflictUndoBar.h"

#include "core/common/Timers.h"
#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace penlet::ui {

ConflictUndoBar::ConflictUndoBar(TimerFactory& timers, QWidget* parent)
    : QWidget(parent), m_timer(timers.createTimer()), m_message(new QLabel(this)), m_button(new QPushButton(this))
{
    setAccessibleName(QStringLiteral("Conflict resolved"));
    setAttribute(Qt::WA_StyledBackground);
    m_button->setText(QStringLiteral("Undo"));
    m_button->setAccessibleName(QStringLiteral("Undo"));
    m_button->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 12, 8);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (!m_undo)
            return;
        // Copied before dismiss, because dismiss resets m_undo and the signal still needs the
        // value.
        const ConflictUndo undo = *m_undo;
        dismiss();
        // Emitted last, so receivers already see the bar hidden and no undo pending.
        Q_EMIT undoRequested(undo);
    });
    restyle();
    // The bar stays hidden until offer is called.
    hide();
}

ConflictUndoBar::~ConflictUndoBar() = default;

void ConflictUndoBar::offer(const ConflictUndo& undo)
{
    // A later offer replaces the held undo and its message.
    m_undo = undo;
    m_message->setText(undo.message);
    show();
    m_timer->start(UNDO_MS, [this] { dismiss(); });
}

void ConflictUndoBar::dismiss()
{
    m_timer->stop();
    m_undo.reset();
    hide();
}

void ConflictUndoBar::restyle()
{
    const UiColors c = ThemeService::currentColors();
    m_message->setFont(ThemeService::currentUiFont(13, 500));
    m_button->setFont(ThemeService::currentUiFont(13, 600));
    setStyleSheet(QStringLiteral("penlet--ui--ConflictUndoBar { background: %1; border-bottom: 1px solid %2; }"
                                 "QLabel { color: %3; }"
                                 "QPushButton { color: %4; background: transparent; border: none; padding: 4px 10px; }")
                      .arg(c.bg.name(), c.border.name(), c.text.name(), c.accent.name()));
}

} // namespace penlet::ui
