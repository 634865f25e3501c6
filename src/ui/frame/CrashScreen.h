#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace penlet::ui {

// What the interface shows after a failure escaped a screen: white, "Something went wrong", the
// failure's message when it is short enough, and "Reload", which rebuilds the whole interface.
// It deliberately ignores the theme: the theme may be what failed.
class CrashScreen : public QWidget
{
    Q_OBJECT

public:
    explicit CrashScreen(const QString& message, QWidget* parent = nullptr);

    // The message itself when it has fewer than 300 characters, else "Something went wrong.".
    static QString displayMessage(const QString& message);

Q_SIGNALS:
    void reloadRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace penlet::ui
