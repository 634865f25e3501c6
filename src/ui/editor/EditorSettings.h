#pragma once

#include "ui/common/MenuItem.h"
#include "ui/editor/EditorTheme.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace penlet::ui::editor {

enum class EditorMode { Simple, Raw };

// Fixed when an editor is created; the owner makes a new editor when one of them changes.
struct EditorSettings
{
    QString initialContent;
    // The whole document after every change. It comes once the frame showing the change is
    // painted, and changes made within one turn of the event loop come together, as the text
    // after the last of them (ReactiveEditor::text() is current at any time). A change not yet
    // handed out when the editor is destroyed is handed out by its destructor, so an owner
    // destroys the editor before the state this writes to (Qt destroys a widget's children
    // after the widget's own members).
    std::function<void(const QString&)> onUpdate;
    bool editable = true;
    EditorMode mode = EditorMode::Simple;
    bool showLineNumbers = false;
    bool textWrap = true;
    bool autoFocus = false;
    MenuItems prependedContextMenuItems;
    MenuItems appendedContextMenuItems;

    // Called out: "Find in All Notes" asks the shell to open its search; Ctrl+click on a link
    // hands the target to the shell's link opener (only http and https ever reach it).
    std::function<void(bool)> setSearchOpen;
    std::function<void(const QUrl&)> openLink;

    EditorTheme theme;
    // Hunspell dictionary base path (".dic"/".aff" appended); spell checking is off when missing.
    QString dictionaryPath = QStringLiteral("/usr/share/hunspell/en_US");
};

} // namespace penlet::ui::editor
