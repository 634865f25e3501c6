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
    std::function<void(const QString&)> onUpdate; // the whole document after every change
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
