#pragma once

#include "ui/settings/SettingsGroup.h"

namespace penlet::ui::settings {

// "About": the version and the contact address; under it the credit line with the maker's site.
class AboutSection : public SettingsSection
{
    Q_OBJECT

public:
    explicit AboutSection(QWidget* parent = nullptr);
};

// The centred credit line; the maker's name is a link to the maker's site.
class FooterCredit : public QWidget
{
    Q_OBJECT

public:
    explicit FooterCredit(QWidget* parent = nullptr);
    // What pressing the name does (also for keyboard users and tests).
    void openSite();
};

} // namespace penlet::ui::settings
