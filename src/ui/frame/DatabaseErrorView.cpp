/*
 * Builds the page shown in place of the panes when the database failed to open: a wrapped, centred
 * message and a Try Again button whose click is re-emitted as retryRequested. Its look is
 * re-applied by restyle on every theme change and once at construction; setMessage only swaps the
 * text.
 */
#include "ui/frame/DatabaseErrorView.h"

#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace penlet::ui {
DatabaseErrorView::DatabaseErrorView(QWidget* parent)
    : QWidget(parent)
    , m_message(new QLabel(this))
    , m_retry(new QPushButton(QStringLiteral("Try Again"), this))
{
    m_message->setObjectName(QStringLiteral("Database error")); // read as its text
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setMaximumWidth(480);
    // The message cannot be selected or clicked, so it behaves as plain text.
    m_message->setTextInteractionFlags(Qt::NoTextInteraction);
    m_retry->setAccessibleName(QStringLiteral("Try again"));
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, &DatabaseErrorView::retryRequested);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);
    // The text wraps within 480 and stays centred (an aligned label would shrink to one word).
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_message, 100);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &DatabaseErrorView::restyle);
    restyle();
}

void DatabaseErrorView::setMessage(const QString& message)
{
    m_message->setText(message);
}

void DatabaseErrorView::restyle()
{
    const UiColors c = ThemeService::currentColors();
    // Fonts are set only when a theme service exists; the colours below are read from
    // currentColors in either case.
    if (ThemeService* theme = ThemeService::current()) {
        m_message->setFont(theme->uiFont(15));
        m_retry->setFont(theme->uiFont(14, 600));
    }
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    m_retry->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: #ffffff; border: none; border-radius: 12px;"
                       " padding: 10px 20px; } QPushButton:pressed { background: %2; }")
            .arg(c.accent.name(), c.accent.darker(115).name()));
    // Repaint so paintEvent fills the new theme's background at once.
    update();
}

void DatabaseErrorView::paintEvent(QPaintEvent*)
{
    // The background comes from the theme, so it follows restyle instead of the window's palette.
    QPainter(this).fillRect(rect(), ThemeService::currentColors().bg);
}

} // namespace penlet::ui
