#pragma once

#include <QTextCursor>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace penlet::ui::editor {

class EditorView;

// The find-and-replace panel at the top of the editor, plus the go-to-line field. Matches are
// tinted through the view's selection owner; the current match is the view's main selection.
class FindPanel : public QWidget
{
    Q_OBJECT

public:
    explicit FindPanel(EditorView* view, QWidget* parent = nullptr);

    void open();          // show, seed from a one-line selection, focus the Find field
    void close();         // hide, drop the tints, focus the text
    void openGoToLine();

    bool findNext();
    bool findPrevious();
    void selectAllMatches(); // every match becomes a selection
    void replaceCurrent();
    void replaceAll();       // one undo step

    void setQuery(const QString& query);
    void setReplacement(const QString& replacement);
    void setOptions(bool matchCase, bool regexp, bool byWord);
    QString query() const;
    QList<QTextCursor> matches() const;

    QLineEdit* findField() const { return m_find; }
    QLineEdit* replaceField() const { return m_replace; }
    QLineEdit* goToLineField() const { return m_goTo; }

Q_SIGNALS:
    void goToLineRequested(int line);

private:
    void refreshTints();
    bool isMatch(const QTextCursor& c) const;
    QString replacementFor(const QTextCursor& match) const;
    QTextCursor findFrom(int position, bool backward) const;

    EditorView* m_view;
    QLineEdit* m_find;
    QLineEdit* m_replace;
    QLineEdit* m_goTo;
    QWidget* m_findRow;
    QWidget* m_goToRow;
    QCheckBox* m_matchCase;
    QCheckBox* m_regexp;
    QCheckBox* m_byWord;
};

} // namespace penlet::ui::editor
