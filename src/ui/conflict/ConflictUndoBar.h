#pragma once

#include "core/store/EntryRecord.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace penlet {
class OneShotTimer;
class TimerFactory;
} // namespace penlet

namespace penlet::ui {

// What a resolution replaced: the row as it was, and what the resolution said.
struct ConflictUndo
{
    store::EntryRecord before;
    QString message;
};

// "Kept your version." (or what the resolution did) with "Undo", for a few seconds after a
// conflict is resolved; the entry is shown in the editor meanwhile.
class ConflictUndoBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr qint64 UNDO_MS = 6000;

    ConflictUndoBar(TimerFactory& timers, QWidget* parent = nullptr);
    ~ConflictUndoBar() override;

    void offer(const ConflictUndo& undo);
    void dismiss();
    const std::optional<ConflictUndo>& pending() const { return m_undo; }
    void restyle();

Q_SIGNALS:
    // Pressed in time; the bar is already gone.
    void undoRequested(const penlet::ui::ConflictUndo& undo);

private:
    std::unique_ptr<OneShotTimer> m_timer;
    std::optional<ConflictUndo> m_undo;
    QLabel* m_message;
    QPushButton* m_button;
};

} // namespace penlet::ui
