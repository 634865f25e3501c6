/*
 * Builds the first screen before sign-in: the brand, a tagline, Sign in and Create account
 * buttons, a note about the recovery phrase, and links to the privacy and terms pages. Both
 * buttons emit the same signInRequested, so they lead to the same next step. Each link opens its
 * page in a browser at an address built from the window's web domain.
 */
#include "ui/auth/WelcomeScreen.h"

#include "core/shell/Scales.h"
#include "ui/auth/BusyButton.h"
#include "ui/frame/LinkOpener.h"
#include "ui/frame/MainWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace penlet::ui {

WelcomeScreen::WelcomeScreen(QWidget* parent) : AuthPage(parent)
{
    setAccessibleName(QStringLiteral("Welcome"));
    addBrand(72, 36);
    column()->addSpacing(shell::spacing::xs);
    column()->addWidget(
        label(QStringLiteral("End-to-end encrypted notes\nthat work offline."), Role::Tagline));
    column()->addSpacing(shell::spacing::md);

    auto* signIn = new BusyButton(QStringLiteral("Sign in"), BusyButton::Kind::Primary);
    auto* create = new BusyButton(QStringLiteral("Create account"), BusyButton::Kind::Secondary);
    column()->addWidget(signIn);
    column()->addWidget(create);
    connect(signIn, &QPushButton::clicked, this, &WelcomeScreen::signInRequested);
    // Sign in takes focus when the screen is shown, so Return or Space acts on it.
    focusWhenShown(signIn);
    connect(create, &QPushButton::clicked, this, &WelcomeScreen::signInRequested);

    column()->addSpacing(shell::spacing::sm);
    column()->addWidget(
        label(QStringLiteral("We'll show you a recovery phrase on first setup \u2014 save it offline. It's "
                             "the only way to recover access if you lose every device."),
              Role::Footer));

    auto* links = new QHBoxLayout;
    links->setSpacing(shell::spacing::md);
    links->addStretch(1);
    // Captions and paths are kept together so each link is built from one entry in the loop below.
    const struct
    {
        const char* caption;
        const char* path;
    } pages[] = {{"Privacy", "/legal/privacy"}, {"Terms", "/legal/terms"}};
    for (const auto& page : pages) {
        auto* link = new QPushButton(QString::fromLatin1(page.caption));
        link->setAccessibleName(link->text());
        link->setCursor(Qt::PointingHandCursor);
        link->setFlat(true);
        setRole(link, Role::Link);
        links->addWidget(link);
        const QUrl url(QStringLiteral("https://") + MainWindow::webDomain() + QString::fromLatin1(page.path));
        // A browser that cannot be started is not the user's problem here.
        connect(link, &QPushButton::clicked, this, [url] { LinkOpener::open(url); });
    }
    links->addStretch(1);
    column()->addLayout(links);
}

} // namespace penlet::ui
