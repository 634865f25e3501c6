#pragma once

#include <initializer_list>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace penlet::ui {

class BusyButton;

// A one-field form on a card over the window (renaming a tag, asking for the passphrase): the
// title, a line of text, the field, the error line under it and the buttons at the right. The
// card needs an object name of its own for its style.
struct FormCard
{
    QWidget* card;
    QLabel* title;
    QLabel* text;
    QLineEdit* field;
    QLabel* error;

    // Lays the parts out in the card, the buttons last (the primary one last of all).
    void build(std::initializer_list<BusyButton*> buttons) const;
    // The current theme's colours; call again when the theme changes.
    void restyle() const;
    // Centred in `area`, at most `maxWidth` wide and as tall as its content.
    void place(const QWidget& area, int maxWidth) const;
};

} // namespace penlet::ui
