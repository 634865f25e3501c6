#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace penlet::ui {

// The keys that work anywhere in one window, whatever has the focus: Ctrl+K (Cmd+K on macOS,
// either case) toggles search; Ctrl+F is offered to `find`, which answers whether it took it.
// Watches the whole application but acts only on events for widgets in `scope`'s window while
// `scope` is shown. Text fields never see a key it takes (their own Ctrl+K is "delete to end").
class GlobalInput : public QObject
{
    Q_OBJECT

public:
    GlobalInput(QWidget* scope, std::function<void()> toggleSearch, std::function<bool()> find);
    ~GlobalInput() override;

    static bool isSearchToggle(const QKeyEvent& event);
    static bool isFind(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inScope(QObject* watched) const;

    QPointer<QWidget> m_scope;
    std::function<void()> m_toggleSearch;
    std::function<bool()> m_find;
    bool m_findTaken = false;
};

} // namespace penlet::ui
