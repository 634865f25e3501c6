/*
 * Chooses what the window shows by holding a stacked layout with a blank start page, the frame and
 * at most one auth screen. Every trigger (auth changes, the auth and master-key flags, navigate)
 * ends in route, which waits while the stored session loads. Otherwise it applies the route rules
 * repeatedly until they settle, then show either hands the location to the frame or builds the
 * matching auth screen. m_location is the single current location; the frame's own location
 * changes are forwarded only while the frame is showing. Master-key screens set m_hold to stop the
 * rules while a submission runs.
 */
#include "ui/frame/AppRouter.h"

#include "core/crypto/RecoveryPhrase.h"
#include "core/keys/RecoveryConfirmation.h"
#include "core/session/AppSession.h"
#include "ui/auth/MasterKeyScreen.h"
#include "ui/auth/RecoveryScreen.h"
#include "ui/auth/SignInScreen.h"
#include "ui/auth/WelcomeScreen.h"
#include "ui/frame/RootFrame.h"

#include <QStackedLayout>

namespace penlet::ui {

AppRouter::AppRouter(RootFrame* frame, penlet::session::AppSession* session, const shell::Location& initial, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_session(session), m_location(initial), m_stack(new QStackedLayout(this)),
      m_blank(new QWidget(this))
{
    m_blank->setAccessibleName(QStringLiteral("Starting"));
    m_stack->addWidget(m_blank);
    m_stack->addWidget(m_frame);
    connect(m_frame, &RootFrame::locationChanged, this, [this](const shell::Location& location) {
        // show sets m_location before calling m_frame->setLocation, so the frame's echo of that
        // call matches here and is not emitted twice; changes made while an auth screen is up are
        // ignored.
        if (m_stack->currentWidget() != m_frame || location == m_location)
            return;
        m_location = location;
        Q_EMIT locationChanged(m_location);
    });

    // Without a session the router adopts the frame's location, shows it, and never runs route
    // rules or listens for auth.
    if (!m_session) {
        m_location = m_frame->location();
        m_stack->setCurrentWidget(m_frame);
        return;
    }
    // The blank page stays until the first routing decision is made, because loading may defer it.
    m_stack->setCurrentWidget(m_blank);
    connect(&m_session->auth, &account::AuthState::changed, this, &AppRouter::evaluate);
    connect(&m_session->app, &shell::AppStore::authChanged, this, &AppRouter::evaluate);
    connect(&m_session->app, &shell::AppStore::masterKeyChanged, this, &AppRouter::evaluate);
    evaluate();
}

QWidget* AppRouter::currentScreen() const
{
    return m_stack->currentWidget();
}

void AppRouter::navigate(const shell::Location& location)
{
    route(location);
}

void AppRouter::evaluate()
{
    route(m_location);
}

void AppRouter::route(const shell::Location& requested)
{
    if (!m_session) {
        show(requested);
        return;
    }
    if (m_session->auth.loading()) {
        // The stored session is still being read: remember where to go, decide nothing yet.
        m_location = requested;
        return;
    }
    shell::Location target = requested;
    // While m_hold is set the requested location is shown as is, because the master-key screen
    // picks the next location itself.
    if (!m_hold) {
        const shell::RouteContext context{false, m_session->auth.session().has_value(),
                                          m_session->app.hasMasterKey(), pendingRecovery().has_value()};
        // One rule's answer may be another rule's question ("/" → welcome → journal).
        for (int step = 0; step < 4; ++step) {
            const shell::Location next = shell::applyRouteRules(context, target);
            if (next == target)
                break;
            target = next;
        }
    }
    // The blank page is never kept, so the first decision is shown even when it equals the initial
    // location.
    if (target == m_location && m_stack->currentWidget() != m_blank)
        return;
    show(target);
}

void AppRouter::show(const shell::Location& location)
{
    m_location = location;
    // Any non-auth route drops the current auth screen. For "/" the frame's location is not set
    // and the stack is not switched; the location is only emitted.
    if (!m_session || !shell::isAuthRoute(location.path)) {
        if (m_screen) {
            m_screen->hide();
            m_screen->deleteLater();
        }
        m_screenPath.clear();
        if (location.path != QLatin1String("/")) {
            m_frame->setLocation(location);
            m_stack->setCurrentWidget(m_frame);
        }
        Q_EMIT locationChanged(m_location);
        return;
    }
    // The recovery screen needs the key; without it, and for auth pages the desktop does not
    // have, the welcome screen stands in.
    const QString& path = location.path;
    // Example: a recovery request with no master key is not known, so m_location becomes the
    // welcome route and the welcome screen is built.
    const bool known = path == shell::routes::welcome || path == shell::routes::login ||
                       path == shell::routes::masterKey ||
                       (path == shell::routes::recovery && m_session->app.hasMasterKey());
    if (!known)
        m_location = shell::Location::parse(shell::routes::welcome);
    // The screen is rebuilt only when the path changes; the same path with another query keeps the
    // existing screen.
    if (!m_screen || m_screenPath != m_location.path) {
        QWidget* previous = m_screen;
        m_screen = buildAuthScreen(m_location);
        m_screenPath = m_location.path;
        m_stack->addWidget(m_screen);
        m_stack->setCurrentWidget(m_screen);
        // The old screen may still be inside one of its own handlers.
        if (previous) {
            previous->hide();
            previous->deleteLater();
        }
    }
    Q_EMIT locationChanged(m_location);
}

QWidget* AppRouter::buildAuthScreen(const shell::Location& location)
{
    const QString& path = location.path;
    if (path == shell::routes::login)
        return new SignInScreen(m_session->auth);
    if (path == shell::routes::masterKey) {
        auto* screen = new MasterKeyScreen(*m_session);
        connect(screen, &MasterKeyScreen::busyChanged, this, [this](bool busy) {
            // While busy, route skips the rules; when busy ends without finishing, the rules run
            // again over the current location.
            m_hold = busy;
            if (!busy)
                evaluate();
        });
        connect(screen, &MasterKeyScreen::finished, this, [this](const QString& next) {
            m_hold = false;
            navigate(shell::Location::parse(next));
        });
        return screen;
    }
    if (path == shell::routes::recovery) {
        // After a restart the location no longer names the welcome note; the mark still does.
        QString welcomeId = location.queryValue(QStringLiteral("welcomeId"));
        if (welcomeId.isEmpty())
            welcomeId = pendingRecovery().value_or(QString());
        auto* screen = new RecoveryScreen(
            crypto::masterKeyToRecoveryPhrase(m_session->app.masterKey()->view()), welcomeId);
        connect(screen, &RecoveryScreen::confirmed, this, [this](const QString& next) {
            // The confirmation is stored for the signed-in user's id, or an empty id when there is
            // none.
            keys::markRecoveryConfirmed(m_session->preferences, m_session->app.userId().value_or(QString()));
            navigate(shell::Location::parse(next));
        });
        return screen;
    }
    // Reached for the welcome route; show has already turned every unknown auth path into the
    // welcome route.
    auto* screen = new WelcomeScreen;
    connect(screen, &WelcomeScreen::signInRequested, this,
            [this] { navigate(shell::Location::parse(shell::routes::login)); });
    return screen;
}

std::optional<QString> AppRouter::pendingRecovery() const
{
    return keys::pendingRecovery(m_session->preferences, m_session->app.userId().value_or(QString()));
}

} // namespace penlet::ui
