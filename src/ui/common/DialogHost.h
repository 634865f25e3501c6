#pragma once

#include "core/shell/UserRequests.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QGraphicsOpacityEffect;
class QParallelAnimationGroup;

namespace penlet::ui {

// Shows confirmations and alerts one at a time, centred over a scrim that covers the whole
// window. A request that arrives while another is shown takes its place; the replaced one is
// answered as if dismissed, so no caller waits forever. A press on the scrim dismisses: false
// for a confirmation, true for an alert. While one shows, the focus stays on its buttons (Tab
// and Shift+Tab go round them), Enter presses the focused one (the filled one at first) and
// Escape dismisses; afterwards the focus goes back where it was.
class DialogHost : public QWidget, public shell::DialogSink
{
    Q_OBJECT

public:
    explicit DialogHost(QWidget* window);
    ~DialogHost() override;

    void showDialog(quint64 id, const shell::DialogRequest& request, std::function<void(bool)> answer) override;
    bool isShowing() const { return m_current.has_value(); }
    void setAnimated(bool animated) { m_animated = animated; }

    QWidget* card() const { return m_card; }
    // The open and close animations: the host's opacity and the card's scale (0.96 to 1).
    qreal opacity() const;
    qreal cardScale() const;
    static constexpr int kOpenFadeMs = 160;
    static constexpr int kOpenSpringMs = 320;
    static constexpr int kCloseMs = 120;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pending
    {
        quint64 id;
        shell::DialogRequest request;
        std::function<void(bool)> answer;
    };

    void answer(bool value);
    // Delivers an answer whose closing animation is still running, at once.
    void finishClosing();
    void returnFocus();
    void animateOpen();
    void restyle();
    void placeCard();

    std::optional<Pending> m_current;
    QWidget* m_card;
    QLabel* m_title;
    QLabel* m_message;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
    QGraphicsOpacityEffect* m_opacity;
    class ScaleEffect* m_scale;
    QParallelAnimationGroup* m_animation = nullptr;
    std::function<void()> m_closingAnswer;
    bool m_animated = true;
    QPointer<QWidget> m_returnFocus;
};

} // namespace penlet::ui
