#pragma once

class QWidget;

namespace penlet::ui::a11y {

// What a widget is to assistive technology when its class alone does not say it.
enum class Role {
    Panel,     // a group of controls, such as a form card (a plain frame reads as a window)
    Separator, // decoration between controls, such as a dot between two links: skipped
    Alert,     // a line or a toast whose text is read out as soon as it shows
};

// Gives `widget` its role; takes effect through the factory that installRoles() puts in place.
void setRole(QWidget* widget, Role role);

// Installs, once per process, the factory behind setRole() and the roles chosen by class: the
// brand mark and word mark are images, a toast is an alert, a pane divider is a focusable
// separator with a "press" action.
void installRoles();

// Tells assistive technology that `widget` (an alert) has just shown something to read now.
void announce(QWidget* widget);

} // namespace penlet::ui::a11y
