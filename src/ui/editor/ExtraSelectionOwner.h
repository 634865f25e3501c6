#pragma once

#include <QHash>
#include <QList>
#include <QTextEdit>

#include <functional>

class QPlainTextEdit;

namespace penlet::ui::editor {

// The one place that calls setExtraSelections: each feature (find matches, several selections,
// spelling, bracket matching) owns a layer, so none erases another's highlights.
class ExtraSelectionOwner
{
public:
    enum class Layer { Spelling = 0, Brackets = 1, FindMatches = 2, Selections = 3, CurrentMatch = 4 };

    explicit ExtraSelectionOwner(QPlainTextEdit* edit) : m_edit(edit) {}

    void set(Layer layer, QList<QTextEdit::ExtraSelection> selections);
    const QList<QTextEdit::ExtraSelection>& get(Layer layer) const;
    // Told after a layer changed.
    void setOnChange(std::function<void(Layer)> onChange) { m_onChange = std::move(onChange); }

private:
    QPlainTextEdit* m_edit;
    QHash<int, QList<QTextEdit::ExtraSelection>> m_layers;
    std::function<void(Layer)> m_onChange;
};

} // namespace penlet::ui::editor
