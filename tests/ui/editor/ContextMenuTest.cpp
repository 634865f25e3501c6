#include "EditorTestSupport.h"

#include "support/TempDir.h"
#include "ui/common/ContextMenu.h"
#include "ui/editor/SlashMenu.h"
#include "ui/theme/Icons.h"

#include <QClipboard>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace penlet::ui {
namespace {

TEST(ContextMenu, PlacementKeepsEightUnitsInsideTheWindow)
{
    const QSize window(800, 600);
    const QSize menu(216, 300);
    const struct
    {
        QPoint at;
        QPoint expected;
    } cases[] = {
        {{100, 100}, {100, 100}},  // fits as requested
        {{700, 100}, {576, 100}},  // moved left to keep 8 units
        {{100, 500}, {100, 200}},  // opens upwards from the position
        {{100, 300}, {100, 292}},  // cannot open upwards: moved up to keep 8 from the bottom
        {{790, 590}, {576, 290}},  // bottom-right corner: up and to the left
        {{2, 3}, {8, 8}},          // never closer than 8 to the left and top
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContextMenu::place(c.at, menu, window), c.expected) << c.at.x() << "," << c.at.y();
}

TEST(ContextMenu, RightClickNearTheCornerOpensInsideAndClosesByTheRules)
{
    auto h = editor::test::makeEditor(QStringLiteral("text\nmore"));
    QWidget* window = h->editor->window();
    const QPoint corner(window->width() - 10, window->height() - 10);
    const QPoint inViewport = h->viewport()->mapFrom(window, corner);
    QContextMenuEvent event(QContextMenuEvent::Mouse, inViewport, h->viewport()->mapToGlobal(inViewport));
    QApplication::sendEvent(h->viewport(), &event);
    QPointer<ContextMenu> menu = window->findChild<ContextMenu*>();
    ASSERT_TRUE(menu);
    QTest::qWait(150); // the slide-in settles
    const QRect box = menu->geometry().adjusted(6, 6, -6, -6);
    EXPECT_GE(box.left(), 8);
    EXPECT_LE(box.right(), window->width() - 8);
    EXPECT_LE(box.bottom(), corner.y());
    EXPECT_LT(box.left(), corner.x());
    EXPECT_GE(box.width(), 200);
    menu->grab().save(penlet::test::artifactPath(QStringLiteral("editor-context-menu.png")));

    // accessible as a menu of items named by their labels
    EXPECT_EQ(menu->findChildren<QWidget*>(QStringLiteral("contextMenuRow")).size(), 9);

    QTest::keyClick(h->view(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }));

    // a press outside closes it, but not the opening one (armed a frame later)
    QApplication::sendEvent(h->viewport(), &event);
    menu = window->findChild<ContextMenu*>();
    ASSERT_TRUE(menu);
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu.isNull());
    QTest::qWait(40);
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }));

    // resizing the window closes it
    QApplication::sendEvent(h->viewport(), &event);
    menu = window->findChild<ContextMenu*>();
    ASSERT_TRUE(menu);
    window->resize(window->width() + 10, window->height());
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }));
}

TEST(ContextMenu, AnyScrollClosesItNotOnlyTheWheel)
{
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("line %1").arg(i);
    auto h = editor::test::makeEditor(lines.join(u'\n'));
    QScrollBar* bar = h->view()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const QPoint at(20, 20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, h->viewport()->mapToGlobal(at));
    const std::function<void()> scrolls[] = {
        [&] { QTest::keyClick(bar, Qt::Key_PageDown); },                       // keyboard on the bar
        [&] { bar->triggerAction(QAbstractSlider::SliderPageStepSub); },      // a click on its track
        [&] { bar->setSliderPosition(bar->sliderPosition() + 40); },          // dragging the thumb
    };
    for (size_t i = 0; i < std::size(scrolls); ++i) {
        SCOPED_TRACE(i);
        QApplication::sendEvent(h->viewport(), &event);
        QPointer<ContextMenu> menu = h->editor->window()->findChild<ContextMenu*>();
        ASSERT_TRUE(menu);
        QTest::qWait(40); // past the frame in which the opening may still move the view
        const int before = bar->value();
        scrolls[i]();
        ASSERT_NE(bar->value(), before);
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }, 1000));
    }
}

TEST(ContextMenu, DisabledItemsDoNothingAndPressingRunsAndCloses)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int ran = 0;
    MenuItems items = {MenuItem{QStringLiteral("Delete"), QStringLiteral("trash-2"), [&] { ++ran; }, false, true},
                       MenuItem{QStringLiteral("Off"), QStringLiteral("x"), [&] { ran += 10; }, true, false, true}};
    QPointer<ContextMenu> menu = ContextMenu::popup(&window, items, window.mapToGlobal(QPoint(50, 50)));
    QTest::qWait(150);
    const auto rows = menu->findChildren<QWidget*>(QStringLiteral("contextMenuRow"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->height(), 36);
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(menu.isNull());
    QTest::mouseClick(rows[0], Qt::LeftButton);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }));
}

// From the keyboard: Up/Down wrap and skip disabled items, Home/End jump, Enter runs the current
// item; before any key nothing is current, so Enter does nothing.
TEST(ContextMenu, KeysWalkTheEnabledItemsAndEnterRunsTheCurrentOne)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QString ran;
    const auto item = [&](const char* label, bool disabled = false) {
        MenuItem made{QString::fromLatin1(label), QStringLiteral("x"), [&ran, label] { ran = QString::fromLatin1(label); }};
        made.disabled = disabled;
        return made;
    };
    const MenuItems items = {item("A"), item("B", true), item("C"), item("D"), item("E", true)};
    QPointer<ContextMenu> menu = ContextMenu::popup(&window, items, window.mapToGlobal(QPoint(50, 50)));
    EXPECT_EQ(menu->currentIndex(), -1); // opened by the mouse
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_FALSE(menu.isNull());

    const struct
    {
        Qt::Key key;
        int current;
    } steps[] = {
        {Qt::Key_Down, 0}, {Qt::Key_Down, 2}, {Qt::Key_Down, 3}, {Qt::Key_Down, 0}, // B and E skipped, wraps
        {Qt::Key_Up, 3},   {Qt::Key_Home, 0}, {Qt::Key_End, 3},  {Qt::Key_Up, 2},
    };
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, step.key);
        EXPECT_EQ(menu->currentIndex(), step.current) << step.key;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(ran, QStringLiteral("C"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }));
}

// The Menu key and Shift+F10 open the editor's menu at the caret on its first enabled item; typing does
// not reach the text under it; Escape closes it and the editor has the focus again.
TEST(ContextMenu, MenuKeyAndShiftF10OpenItFromTheKeyboard)
{
    auto h = editor::test::makeEditor(QStringLiteral("text\nmore"));
    QWidget* window = h->editor->window();
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } openers[] = {{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto& opener : openers) {
        SCOPED_TRACE(opener.key);
        QTest::keyClick(h->view(), opener.key, opener.modifiers);
        QPointer<ContextMenu> menu = window->findChild<ContextMenu*>();
        ASSERT_TRUE(menu);
        const int first = int(std::find_if(menu->items().cbegin(), menu->items().cend(),
                                           [](const MenuItem& i) { return !i.disabled; }) -
                              menu->items().cbegin());
        EXPECT_EQ(menu->currentIndex(), first);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(menu->isAncestorOf(focus));
        EXPECT_EQ(focus->accessibleName(), menu->items()[first].label); // what a screen reader reads
        QTest::keyClicks(focus, QStringLiteral("xy"));
        EXPECT_EQ(h->text(), QStringLiteral("text\nmore"));
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }));
        EXPECT_TRUE(h->view()->hasFocus());
    }
}

// The main panel replaces its editor on an entry switch or a synced preference change, possibly
// while the old editor's menu is open: nothing of that menu may act any more.
TEST(ContextMenu, ItemsOfADestroyedEditorDoNothing)
{
    QWidget window; // the panel: the menu opens in its window and outlives the editor
    window.resize(800, 600);
    auto* layout = new QVBoxLayout(&window);
    int ownerPresses = 0;
    editor::EditorSettings settings;
    settings.appendedContextMenuItems = {MenuItem{QStringLiteral("Move to Trash"), QStringLiteral("trash-2"), [&] { ++ownerPresses; }}};
    auto h = editor::test::makeEditor(QStringLiteral("text\nmore"), editor::EditorMode::Simple, settings);
    auto* editor = h->editor.release();
    layout->addWidget(editor);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const MenuItems held = editor->contextMenuItems(QPoint(1, 1)); // items kept past their editor
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), editor->view()->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(editor->view()->viewport(), &event);
    QPointer<ContextMenu> menu = window.findChild<ContextMenu*>();
    ASSERT_TRUE(menu);
    QList<QPointer<QWidget>> rows;
    for (QWidget* row : menu->findChildren<QWidget*>(QStringLiteral("contextMenuRow")))
        rows.append(row);
    ASSERT_EQ(rows.size(), held.size());

    QApplication::clipboard()->setText(QStringLiteral("clip"));
    delete editor;
    for (const MenuItem& item : held)
        if (item.onPress && item.label != u"Move to Trash") // the owner's own item is the owner's
            item.onPress();
    for (const QPointer<QWidget>& row : rows)
        if (row)
            QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(h->searchOpened, 0);
    EXPECT_EQ(ownerPresses, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("clip"));
    EXPECT_TRUE(h->updates.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); })); // it closed with its editor
}

// The glyph of an image as drawn on a plain background.
QImage glyphOn(const QString& name, const QColor& ink, const QColor& background, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter p(&image);
    p.drawPixmap(0, 0, featherPixmap(name, ink, size));
    return image;
}

int differingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            n += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 24;
        }
    return n;
}

TEST(MenuGlyphs, ContextRowsAndSlashItemsDrawTheirGlyphs)
{
    auto h = editor::test::makeEditor(QString());
    // every glyph the editor's menus name is bundled
    QStringList names = {QStringLiteral("check"), QStringLiteral("x")}; // spelling rows
    for (const MenuItem& item : h->editor->contextMenuItems(QPoint(1, 1)))
        names << item.icon;
    names << QStringLiteral("list") << QStringLiteral("message-square") << QStringLiteral("code") << QStringLiteral("minus"); // slash menu
    QStringList missing;
    for (const QString& name : names)
        if (featherPixmap(name, Qt::black, 14).isNull())
            missing << name;
    EXPECT_EQ(missing, QStringList());

    // a context-menu row draws its glyph, 14 units, in the row's text colour
    const ContextMenuColors colors;
    QPointer<ContextMenu> menu = ContextMenu::popup(h->editor.get(),
                                                    {MenuItem{QStringLiteral("Cut"), QStringLiteral("scissors"), [] {}},
                                                     MenuItem{QStringLiteral("Copy"), QStringLiteral("copy"), [] {}}},
                                                    h->editor->mapToGlobal(QPoint(40, 40)), colors);
    QTest::qWait(150);
    const auto rows = menu->findChildren<QWidget*>(QStringLiteral("contextMenuRow"));
    ASSERT_EQ(rows.size(), 2);
    const QImage shot = menu->grab().toImage();
    shot.save(penlet::test::artifactPath(QStringLiteral("context-menu-glyphs.png")));
    for (int i = 0; i < 2; ++i) {
        const QPoint at = rows[i]->mapTo(menu, QPoint(10, (rows[i]->height() - 14) / 2));
        const QImage box = shot.copy(at.x(), at.y(), 14, 14);
        const QString name = i == 0 ? QStringLiteral("scissors") : QStringLiteral("copy");
        EXPECT_LE(differingPixels(box, glyphOn(name, colors.text, colors.background, 14)), 4) << name.toStdString();
    }
    menu->closeMenu();

    // the slash menu: glyphs and short texts in icon boxes, the labels alone as text
    QTest::keyClicks(h->view(), QStringLiteral("/"));
    const auto buttons = h->editor->slashMenu()->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), editor::SlashMenu::items().size());
    QList<QImage> icons;
    for (int i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(buttons[i]->accessibleName().toStdString());
        EXPECT_EQ(buttons[i]->text(), editor::SlashMenu::items()[i].label);
        EXPECT_FALSE(buttons[i]->icon().isNull());
        const QImage icon = buttons[i]->icon().pixmap(buttons[i]->iconSize()).toImage();
        for (const QImage& other : icons)
            EXPECT_NE(icon, other); // every item has a box of its own
        icons << icon;
    }
    h->editor->grab().save(penlet::test::artifactPath(QStringLiteral("editor-slash-menu.png")));
}

} // namespace
} // namespace penlet::ui
