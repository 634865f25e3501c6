#pragma once

#include "ui/theme/Colors.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace penlet::ui {

class PenletIcon;

// The frame every signed-out screen shares: a scrolling page on `bg` whose content sits in one
// centred column, with the brand on top, a card on `surface` for the form and a quiet footer.
// Widgets are given a role once; the page restyles them all when the theme changes.
class AuthPage : public QWidget
{
    Q_OBJECT

public:
    enum class Role {
        Title,
        Subtitle,
        Tagline,
        Body,
        Footer,
        FieldLabel,
        Error,
        Info,
        Status,
        Field,
        CodeField,
        Link,
        Card
    };

    explicit AuthPage(QWidget* parent = nullptr);

    // The centred column (brand, card, footer go here in order).
    QVBoxLayout* column() const { return m_column; }
    // A card on `surface` added to the column; its layout holds the form.
    QFrame* addCard(QVBoxLayout*& layout);
    // The mark at `markSize` above the wordmark, centred.
    void addBrand(int markSize, int wordmarkSize);
    // The mark in the current theme's colours (kept so on theme changes).
    PenletIcon* mark(int size);

    // A label reads as its text; `objectName` only tells tests and styles which one it is.
    QLabel* label(const QString& text, Role role, const QString& objectName = {});
    QLineEdit* lineEdit(const QString& accessibleName, const QString& placeholder);
    QPlainTextEdit* textArea(const QString& accessibleName, const QString& placeholder);
    void setRole(QWidget* widget, Role role);
    // Gives `widget` the focus now, or as soon as the page shows when it is not shown yet (a
    // screen is built before the router shows it).
    void focusWhenShown(QWidget* widget);

    // Colours for painting: the current theme, or Paper when none is installed.
    static UiColors colors();
    // Form errors and weak-passphrase hints.
    static QColor warningColor() { return colors().destructive; }

protected:
    virtual void restyle();
    void showEvent(QShowEvent* event) override;

private:
    void styleOne(QWidget* widget, Role role) const;
    void styleMarks();

    QVBoxLayout* m_column;
    QList<QPair<QPointer<QWidget>, Role>> m_styled;
    QList<QPointer<PenletIcon>> m_marks;
    QPointer<QWidget> m_focusWhenShown;
};

} // namespace penlet::ui
