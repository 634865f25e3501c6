#pragma once

#include <QPlainTextEdit>

namespace penlet::ui {

// The editable merged result. Text set by the screen replaces only the span that changed (one
// block's choice touches a few lines of a possibly huge text); text typed by the user is
// reported as a hand edit.
class MergedTextField : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit MergedTextField(QWidget* parent = nullptr);

    void showText(const QString& text);
    // The field's text exactly as held (no space for a no-break space, no line break for U+2028).
    QString text() const;

Q_SIGNALS:
    void editedByHand(const QString& text);

private:
    QString m_shown;           // what showText last put there
    bool m_inSync = true;      // the field still holds m_shown
    bool m_settingText = false;
};

} // namespace penlet::ui
