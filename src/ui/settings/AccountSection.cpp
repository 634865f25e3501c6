/*
 * Shows the account's e-mail and a destructive "Sign out" row; the address is fetched through the
 * context's callback again on each auth change.
 */
#include "ui/settings/AccountSection.h"

#include "core/shell/AppStore.h"
#include "ui/settings/ActionRow.h"
#include "ui/settings/InfoRow.h"

namespace penlet::ui::settings {

AccountSection::AccountSection(const SettingsContext& context, QWidget* parent)
    : SettingsSection(QStringLiteral("Account"), {}, parent), m_email(context.email),
      m_emailRow(new InfoRow(QStringLiteral("Email"), QString()))
{
    SettingsGroup* group = addGroup();
    group->addRow(m_emailRow);
    auto* signOut = new ActionRow(QStringLiteral("Sign out"));
    signOut->setDestructive(true);
    group->addRow(signOut);
    // The lambda holds its own copy of the sign-out callback; an empty one makes the row do
    // nothing.
    connect(signOut, &ActionRow::clicked, this, [action = context.signOut] {
        if (action)
            action();
    });
    connect(&context.app, &shell::AppStore::authChanged, this, &AccountSection::follow);
    follow();
}

void AccountSection::follow()
{
    // A missing callback and an empty address both show "Unknown".
    const QString email = m_email ? m_email() : QString();
    m_emailRow->setValue(email.isEmpty() ? QStringLiteral("Unknown") : email);
}

} // namespace penlet::ui::settings
