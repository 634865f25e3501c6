#pragma once

#include <QFrame>
#include <QList>

namespace penlet::ui::editor {

class EditorView;

struct SlashItem
{
    QString label;
    QString icon;   // short text, or a glyph name, shown in the icon box
    QString prefix; // inserted in place of "/filter"
    bool glyph = false;
};

// "Insert block": shown while the caret's line reads "/" plus a filter from its start. Operated
// by pointer only; keys go on to the document.
class SlashMenu : public QFrame
{
    Q_OBJECT

public:
    SlashMenu(EditorView* view, QWidget* parent);

    static const QList<SlashItem>& items();
    // The items whose label contains the filter (case-insensitive), in table order.
    static QList<SlashItem> filtered(const QString& filter);

    void refresh();                       // after every change of document or selection
    QStringList visibleLabels() const;    // empty when hidden
    void choose(const QString& label);

private:
    void rebuild(const QList<SlashItem>& items);
    QIcon iconBox(const SlashItem& item) const;

    EditorView* m_view;
    QList<SlashItem> m_shown;
};

} // namespace penlet::ui::editor
