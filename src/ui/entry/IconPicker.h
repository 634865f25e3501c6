#pragma once

#include "ui/common/ModalCard.h"

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;

namespace penlet::ui {

// "Choose an icon": a modal panel over a dimmed backdrop with "Default" and every note icon.
// Choosing a cell hands its name (or nothing for "Default") to the handler and closes.
class IconPicker : public ModalCard
{
    Q_OBJECT

public:
    using Handler = std::function<void(std::optional<QString>)>;

    // Opens over `window`; the picker deletes itself when closed.
    static IconPicker* open(QWidget* window, const std::optional<QString>& current, Handler onChoose);

    void choose(const std::optional<QString>& icon);
    void closePicker();

protected:
    void dismiss() override { closePicker(); }
    void placePanel() override;

private:
    IconPicker(QWidget* window, const std::optional<QString>& current, Handler onChoose);

    Handler m_onChoose;
};

} // namespace penlet::ui
