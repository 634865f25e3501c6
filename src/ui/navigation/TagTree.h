#pragma once

#include "core/store/TagTree.h"

#include <QSet>
#include <QWidget>

namespace penlet::ui {

// The tag tree under "Notes": one row per shown node, indented 16 plus 16 per level, a 16-unit
// chevron on nodes with children (a blank on leaves), then the name. Drawn as one widget so that
// thousands of tags cost one paint; rows are addressed by full path.
class TagTree : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ROW_HEIGHT = 30;
    static constexpr int INDENT = 16;
    static constexpr int CHEVRON = 16;

    explicit TagTree(QWidget* parent = nullptr);

    void setNodes(const QList<store::TagNode>& nodes);
    void setExpanded(const QSet<QString>& paths);
    // The tag the notes section shows, or empty.
    void setSelectedTag(const QString& path);

    // The full paths of the rows shown, top to bottom.
    QStringList visiblePaths() const;
    // A row's rectangle, and that of its chevron (empty for a leaf or a hidden row).
    QRect rowRect(const QString& path) const;
    QRect chevronRect(const QString& path) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void toggleRequested(const QString& path);
    void tagSelected(const QString& path);
    void contextMenuRequested(const QPoint& globalPos, const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Row
    {
        const store::TagNode* node;
        int depth;
    };
    void layoutRows();
    int rowAt(int y) const;
    int indexOf(const QString& path) const;
    int chevronLeft(int depth) const { return INDENT + INDENT * depth; }

    QList<store::TagNode> m_nodes;
    QSet<QString> m_expanded;
    QString m_selected;
    QList<Row> m_rows;
    int m_hovered = -1;
};

} // namespace penlet::ui
