/*
 * Renders a fixed Markdown sample in the live-preview and raw editors, first under the light theme
 * and then under the dark one, and saves grabs of each state as test artifacts. For each theme the
 * preview editor is grabbed with the caret on the heading, on the bold line and on a later line,
 * and again with the find panel showing matches. A raw-mode editor built from the same sample is
 * grabbed last. Besides the images, the test checks that moving the caret does not shift any
 * line's top and that both modes hold the same text.
 */
#include "EditorTestSupport.h"

#include "support/TempDir.h"
#include "ui/editor/FindPanel.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace penlet::ui::editor {
namespace {

const char16_t kSample[] = u"# Weekly plan\n"
                           u"Some **bold** words, *italic*, `inline code` and ~~struck~~ text.\n"
                           u"A [link to Penlet](https://penlet.app \"Penlet\") and ==highlighted== bits with #work/project-alpha.\n"
                           u"## Tasks\n"
                           u"- [ ] write the editor\n"
                           u"- [x] read the notes\n"
                           u"1. first\n"
                           u"> A quote that says something *wise*.\n"
                           u"---\n"
                           u"```python\n"
                           u"print('#not-a-tag')\n"
                           u"```\n"
                           u"### Small heading\n"
                           u"Last line.";

TEST(EditorScreenshots, LivePreviewAndRawInLightAndDark)
{
    for (const bool dark : {false, true}) {
        EditorSettings settings;
        settings.theme = dark ? EditorTheme::dark() : EditorTheme::light();
        settings.showLineNumbers = true;
        const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");

        auto h = test::makeEditor(QString::fromUtf16(kSample), EditorMode::Simple, settings);
        h->editor->resize(900, 620);
        h->caretToLine(0);
        QCoreApplication::processEvents();
        // Collects the top of every block's geometry, so two snapshots compare the layout of all
        // lines at once.
        const auto tops = [&] {
            QList<qreal> t;
            for (QTextBlock b = h->view()->document()->firstBlock(); b.isValid(); b = b.next())
                t << h->view()->blockGeometry(b).top();
            return t;
        };
        h->editor->grab().save(penlet::test::artifactPath(QStringLiteral("editor-preview-caret-heading") + suffix));
        h->caretToLine(13);
        const QList<qreal> before = tops();
        QCoreApplication::processEvents();
        h->editor->grab().save(penlet::test::artifactPath(QStringLiteral("editor-preview-caret-elsewhere") + suffix));
        h->caretToLine(1);
        QCoreApplication::processEvents();
        h->editor->grab().save(penlet::test::artifactPath(QStringLiteral("editor-preview-caret-bold-line") + suffix));
        h->caretToLine(13);
        EXPECT_EQ(tops(), before); // same lines, same places

        h->editor->openSearch();
        // Typing the query and pressing F3 steps to a match, so the grab shows the find
        // highlighting.
        QTest::keyClicks(h->editor->findPanel()->findField(), QStringLiteral("the"));
        QTest::keyClick(h->editor->findPanel()->findField(), Qt::Key_F3);
        QCoreApplication::processEvents();
        h->editor->grab().save(penlet::test::artifactPath(QStringLiteral("editor-find") + suffix));

        auto raw = test::makeEditor(QString::fromUtf16(kSample), EditorMode::Raw, settings);
        raw->editor->resize(900, 620);
        QCoreApplication::processEvents();
        raw->editor->grab().save(penlet::test::artifactPath(QStringLiteral("editor-raw") + suffix));
        // Both editors were built from the same sample, so equal text means neither mode rewrote
        // it on load or while the caret moved.
        EXPECT_EQ(raw->text(), h->text());
    }
}

} // namespace
} // namespace penlet::ui::editor
