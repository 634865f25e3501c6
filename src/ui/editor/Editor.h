#pragma once

#include "ui/editor/ReactiveEditor.h"

namespace penlet::ui::editor {

// What the panes use: passes every setting through to ReactiveEditor unchanged.
class Editor : public QWidget
{
    Q_OBJECT

public:
    explicit Editor(EditorSettings settings, QWidget* parent = nullptr);

    void focus() { m_editor->focus(); }
    void openSearch() { m_editor->openSearch(); }
    ReactiveEditor* reactiveEditor() const { return m_editor; }

private:
    ReactiveEditor* m_editor;
};

} // namespace penlet::ui::editor
