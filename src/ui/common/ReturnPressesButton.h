#pragma once

#include <QObject>

namespace penlet::ui {

// Return and Enter press the focused push or tool button anywhere in the app, as Space does.
// (Stock Qt buttons take Return only inside a dialog.) The press goes through the button's own
// key handling, so a busy button still ignores it. Installed once on the application.
class ReturnPressesButton : public QObject
{
    Q_OBJECT

public:
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace penlet::ui
