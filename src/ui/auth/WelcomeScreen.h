#pragma once

#include "ui/auth/AuthPage.h"

namespace penlet::ui {

// Where everything starts when nobody is signed in: the brand, the tagline, "Sign in" and
// "Create account" (both lead to the sign-in screen) and the links to the legal pages.
class WelcomeScreen : public AuthPage
{
    Q_OBJECT

public:
    explicit WelcomeScreen(QWidget* parent = nullptr);

Q_SIGNALS:
    void signInRequested();
};

} // namespace penlet::ui
