/*
 * Wraps a ReactiveEditor in a margin-free layout so it fills this widget, and passes focus given
 * to this widget on to the editor's text view.
 */
#include "ui/editor/Editor.h"

#include "ui/editor/EditorView.h"

#include <QVBoxLayout>

namespace penlet::ui::editor {

Editor::Editor(EditorSettings settings, QWidget* parent)
    : QWidget(parent), m_editor(new ReactiveEditor(std::move(settings), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    setFocusProxy(m_editor->view());
}

} // namespace penlet::ui::editor
