// The Edit menu offers what the focused widget can do at the moment it opens.
#include "ui/frame/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace penlet::ui {
namespace {

// Each widget in the column stands for one case: a button with no text, an empty field, a field
// with selected text, a password field with selected text, and read-only text with a selection.
TEST(EditMenu, ItemsFollowUndoSelectionAndClipboardOfTheFocusedWidget)
{
    MainWindow window;
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    auto* button = new QPushButton(QStringLiteral("Plain button"));
    auto* empty = new QLineEdit;
    auto* typed = new QLineEdit;
    auto* secret = new QLineEdit;
    secret->setEchoMode(QLineEdit::Password);
    auto* readOnly = new QPlainTextEdit(QStringLiteral("fixed text"));
    readOnly->setReadOnly(true);
    for (QWidget* w : std::initializer_list<QWidget*>{button, empty, typed, secret, readOnly})
        column->addWidget(w);
    window.setCentralWidget(central);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The clipboard holds text so that paste can be offered. It is cleared at the end to check
    // that paste then disappears.
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    QTest::keyClicks(typed, QStringLiteral("abc"));
    typed->selectAll();
    QTest::keyClicks(secret, QStringLiteral("hunter2"));
    secret->selectAll();
    readOnly->selectAll();

    QMenu* edit = nullptr;
    for (QAction* top : window.menuBar()->actions())
        if (top->text() == u"&Edit")
            edit = top->menu();
    ASSERT_NE(edit, nullptr);
    // The lambda emits aboutToShow by hand, because the menu updates its items at that moment. It
    // then joins the object names of enabled, non-separator actions in menu order, so the expected
    // strings also check the order.
    const auto offered = [&] {
        Q_EMIT edit->aboutToShow();
        QStringList names;
        for (QAction* action : edit->actions())
            if (!action->isSeparator() && action->isEnabled())
                names.append(action->objectName());
        return names.join(u' ');
    };

    const struct
    {
        const char* what;
        QWidget* focus;
        const char* offered;
    } cases[] = {
        {"no text widget", button, ""},
        {"empty field", empty, "paste"},
        {"typed and selected", typed, "undo cut copy paste selectAll"},
        {"masked field: nothing leaves it", secret, "undo paste selectAll"},
        {"read-only text", readOnly, "copy selectAll"},
    };
    for (const auto& c : cases) {
        c.focus->setFocus();
        // Focus changes can arrive through the event loop, so the test waits for focus rather than
        // assuming it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.focus->hasFocus(); })) << c.what;
        EXPECT_EQ(offered(), QString::fromLatin1(c.offered)) << c.what;
    }
    // Once the clipboard is empty, even an editable empty field offers nothing.
    QApplication::clipboard()->clear();
    empty->setFocus();
    EXPECT_EQ(offered(), QString()) << "empty clipboard";
}

} // namespace
} // namespace penlet::ui
