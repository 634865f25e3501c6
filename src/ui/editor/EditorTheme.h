#pragma once

#include <QColor>
#include <QString>

namespace penlet::ui::editor {

// Colours and fonts the editor draws with. The shell's theme service fills this in; until then
// the defaults give a usable light look, and dark() a usable dark one.
struct EditorTheme
{
    QColor bg{0xff, 0xff, 0xff};
    QColor surface{0xf4, 0xf4, 0xf5};
    QColor text{0x18, 0x18, 0x1b};
    QColor textSecondary{0x52, 0x52, 0x5b};
    QColor textMuted{0xa1, 0xa1, 0xaa};
    QColor border{0xe4, 0xe4, 0xe7};
    QColor accent{0x4f, 0x46, 0xe5};
    QColor accentLight{0xe0, 0xe7, 0xff};
    QColor destructive{0xdc, 0x26, 0x26};

    QString fontFamily = QStringLiteral("DejaVu Sans");
    int fontSize = 17; // pixels
    QString monospaceFamily = QStringLiteral("DejaVu Sans Mono");

    static EditorTheme light() { return EditorTheme{}; }
    static EditorTheme dark()
    {
        EditorTheme t;
        t.bg = QColor(0x18, 0x18, 0x1b);
        t.surface = QColor(0x27, 0x27, 0x2a);
        t.text = QColor(0xf4, 0xf4, 0xf5);
        t.textSecondary = QColor(0xa1, 0xa1, 0xaa);
        t.textMuted = QColor(0x71, 0x71, 0x7a);
        t.border = QColor(0x3f, 0x3f, 0x46);
        t.accent = QColor(0x81, 0x8c, 0xf8);
        t.accentLight = QColor(0x31, 0x2e, 0x81);
        t.destructive = QColor(0xf8, 0x71, 0x71);
        return t;
    }
};

} // namespace penlet::ui::editor
