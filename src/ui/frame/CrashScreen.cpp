/*
 * Draws the fallback page shown after a failure: a title, a short form of the failure's message
 * and a Reload button that only emits reloadRequested. Its colours and font are fixed, so it
 * depends on the theme service for nothing.
 */
#include "ui/frame/CrashScreen.h"

#include "ui/theme/FontLibrary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace penlet::ui {
namespace {

constexpr int kMaxMessageLength = 300;

QFont crashFont(int pixelSize, int weight)
{
    // The bundled product default; the chosen font may be part of what broke.
    return FontLibrary::font(QStringLiteral("Lexend"), pixelSize, weight);
}

} // namespace

QString CrashScreen::displayMessage(const QString& message)
{
    // Empty messages and those of 300 characters or more get the generic text. For example, a
    // 299-character message is shown whole, while a 300-character one is replaced.
    if (message.isEmpty() || message.size() >= kMaxMessageLength)
        return QStringLiteral("Something went wrong.");
    return message;
}

CrashScreen::CrashScreen(const QString& message, QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Crash screen"));
    auto* title = new QLabel(QStringLiteral("Something went wrong"), this);
    title->setFont(crashFont(20, 700));
    // Fixed colours, like the white background painted below, so the page reads the same whatever
    // theme was active.
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    title->setAlignment(Qt::AlignCenter);

    auto* text = new QLabel(displayMessage(message), this);
    text->setObjectName(QStringLiteral("Crash message")); // read as its text
    text->setFont(crashFont(14, 400));
    text->setStyleSheet(QStringLiteral("color: #555555;"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setMaximumWidth(480);

    auto* reload = new QPushButton(QStringLiteral("Reload"), this);
    reload->setAccessibleName(QStringLiteral("Reload app"));
    reload->setCursor(Qt::PointingHandCursor);
    reload->setFont(crashFont(14, 600));
    reload->setStyleSheet(QStringLiteral("QPushButton { background: #111111; color: #ffffff; border: none;"
                                         " border-radius: 10px; padding: 10px 22px; }"
                                         " QPushButton:pressed { background: #333333; }"));
    connect(reload, &QPushButton::clicked, this, &CrashScreen::reloadRequested);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(title, 0, Qt::AlignHCenter);
    // The message wraps within 480 and stays centred (an aligned label would shrink to one word).
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // A stretch of 100 against 1 on each side lets the label take nearly all the row up to its 480
    // maximum, leaving the stretches to centre it.
    row->addWidget(text, 100);
    row->addStretch(1);
    column->addLayout(row);
    column->addSpacing(12);
    column->addWidget(reload, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void CrashScreen::paintEvent(QPaintEvent*)
{
    // Filled by hand so the page is white even when the window's palette or style sheet would give
    // a different background.
    QPainter(this).fillRect(rect(), Qt::white);
}

} // namespace penlet::ui
