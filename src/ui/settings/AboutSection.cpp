/*
 * Builds the About section with a version row and a contact row that opens the mail client, and a
 * separate credit line whose link opens the maker's site. Each action shows an error alert when
 * the link opener reports failure.
 */
#include "ui/settings/AboutSection.h"

#include "core/common/AppIdentity.h"
#include "core/shell/UserRequests.h"
#include "ui/frame/LinkOpener.h"
#include "ui/settings/ActionRow.h"
#include "ui/settings/InfoRow.h"
#include "ui/settings/SettingsLook.h"
#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>
#include <QLabel>

namespace penlet::ui::settings {

AboutSection::AboutSection(QWidget* parent) : SettingsSection(QStringLiteral("About"), {}, parent)
{
    SettingsGroup* group = addGroup();
    group->addRow(new InfoRow(QStringLiteral("Version"), identity::version()));
    auto* contact = new ActionRow(QStringLiteral("Contact"));
    contact->setValue(identity::supportEmail());
    contact->setChevron(true);
    group->addRow(contact);
    // The lambda captures nothing and reads the address again on each click.
    connect(contact, &ActionRow::clicked, this, [] {
        if (!LinkOpener::composeMail(identity::supportEmail()))
            shell::alert(QStringLiteral("Could not open email client."), QStringLiteral("Error"));
    });
}

FooterCredit::FooterCredit(QWidget* parent) : QWidget(parent)
{
    auto* line = new QLabel(this);
    line->setAlignment(Qt::AlignCenter);
    line->setTextFormat(Qt::RichText);
    line->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    line->setAccessibleName(QStringLiteral("Made by ") + identity::makerName());
    // Font, colour and the link's inline accent colour are applied together, because the rich text
    // holds the accent as a fixed colour name; rerunning on themeChanged is what keeps the link in
    // the current theme's accent.
    const auto restyle = [line] {
        line->setFont(productFont(12));
        QPalette p = line->palette();
        p.setColor(QPalette::WindowText, toneColor(Tone::Muted));
        line->setPalette(p);
        // The href is only a placeholder: the link's target is ignored and openSite uses the
        // identity's website. The name is HTML-escaped so any markup in it shows as text.
        line->setText(QStringLiteral("Made with care by <a href=\"site\" style=\"color:%1; font-weight:600; "
                                     "text-decoration:none;\">%2</a>")
                          .arg(toneColor(Tone::Accent).name(), identity::makerName().toHtmlEscaped()));
    };
    restyle();
    // Without a current theme service the line keeps its first styling.
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, line, restyle);
    connect(line, &QLabel::linkActivated, this, &FooterCredit::openSite);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(16, 24, 16, 0);
    box->addWidget(line);
}

void FooterCredit::openSite()
{
    if (!LinkOpener::open(QUrl(identity::makerWebsite())))
        shell::alert(QStringLiteral("Could not open link."), QStringLiteral("Error"));
}

} // namespace penlet::ui::settings
