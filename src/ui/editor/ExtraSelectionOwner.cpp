/*
 * Keeps one list of extra selections per layer and, on every change, rebuilds the view's whole
 * list by joining the layers in enum order, then reports the changed layer.
 */
#include "ui/editor/ExtraSelectionOwner.h"

#include <QPlainTextEdit>

namespace penlet::ui::editor {

void ExtraSelectionOwner::set(Layer layer, QList<QTextEdit::ExtraSelection> selections)
{
    m_layers.insert(int(layer), std::move(selections));
    QList<QTextEdit::ExtraSelection> all;
    for (int l = int(Layer::Spelling); l <= int(Layer::CurrentMatch); ++l)
        all += m_layers.value(l); // later layers paint over earlier ones
    m_edit->setExtraSelections(all);
    if (m_onChange)
        m_onChange(layer);
}

const QList<QTextEdit::ExtraSelection>& ExtraSelectionOwner::get(Layer layer) const
{
    // Unset layers yield this static empty list, so the returned reference stays valid.
    static const QList<QTextEdit::ExtraSelection> none;
    const auto it = m_layers.constFind(int(layer));
    return it == m_layers.constEnd() ? none : *it;
}

} // namespace penlet::ui::editor
