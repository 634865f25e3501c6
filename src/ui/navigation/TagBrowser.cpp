/*
 * Builds the context menu for one tag and runs its actions as coroutines against TagActions,
 * reporting outcomes as toasts. Each menu item captures a QPointer to the browser, so a click
 * after the browser is gone does nothing, and each coroutine checks the same guard again after
 * every co_await before it touches members. Rename first counts the notes using the tag, then
 * opens the rename dialog, whose submit callback runs applyRename. Rename and delete end in
 * followSelection, which uses the location last passed to setLocation to move the notes section
 * off a path that no longer exists.
 */
#include "ui/navigation/TagBrowser.h"

#include "core/common/Error.h"
#include "core/editing/EntryPipeline.h"
#include "core/shell/AppStore.h"
#include "core/shell/UserRequests.h"
#include "core/store/TagTree.h"
#include "core/tags/TagIndex.h"
#include "ui/common/ContextMenu.h"
#include "ui/navigation/TagRenameDialog.h"
#include "ui/theme/ThemeService.h"

#include <QCoroFuture>

using namespace Qt::StringLiterals;

namespace penlet::ui {

// m_index is kept by reference, so the caller must keep the index alive as long as the browser.
TagBrowser::TagBrowser(QWidget* anchor, const editing::EntryPipelineContext& context, tags::TagIndex& index)
    : QObject(anchor), m_anchor(anchor), m_app(context.app), m_index(index),
      m_actions(context.localDb, context.app, context.changes, context.observers, context.clock)
{
}

void TagBrowser::openMenu(const QPoint& globalPos, const QString& path)
{
    // The popup can outlive the browser, so the item callbacks hold this guard rather than `this`.
    QPointer<TagBrowser> self(this);
    MenuItems items;
    items.append({u"Rename tag"_s, u"edit-3"_s, [self, path] {
                      if (self)
                          self->rename(path);
                  }});
    // The move items appear only when the tag sort mode in the settings parses as Custom.
    if (store::tagSortModeFromText(m_app.settings().tagsSortMode) == store::TagSortMode::Custom) {
        const std::optional<tags::TagSiblings> siblings = tags::findTagSiblings(m_index.tree(), path);
        // Example: a tag at sibling index 0 of 3 gives at = 0 and count = 3, so Move up is
        // disabled and Move down is enabled; at index 2, Move down is disabled because 2 >= 3 - 1.
        // A path not found among siblings gives at = -1, which disables both.
        const qsizetype at = siblings ? siblings->index : -1;
        const qsizetype count = siblings ? siblings->names.size() : 0;
        MenuItem up{u"Move up"_s, u"arrow-up"_s, [self, path] {
                        if (self)
                            self->move(path, -1);
                    }};
        up.separator = true;
        up.disabled = at <= 0;
        MenuItem down{u"Move down"_s, u"arrow-down"_s, [self, path] {
                          if (self)
                              self->move(path, 1);
                      }};
        down.disabled = at < 0 || at >= count - 1;
        items << up << down;
    }
    MenuItem remove{u"Delete tag"_s, u"trash-2"_s, [self, path] {
                        if (self)
                            self->remove(path);
                    }};
    remove.separator = true;
    remove.destructive = true;
    items.append(remove);
    // Colours are read from the theme each time the menu opens, so a theme change applies to the
    // next menu.
    const UiColors c = ThemeService::currentColors();
    ContextMenu::popup(m_anchor, items, globalPos,
                       ContextMenuColors{c.bg, c.border, c.text, c.textMuted, c.accentLight, c.destructive});
}

QCoro::Task<void> TagBrowser::rename(QString path)
{
    QPointer<TagBrowser> self(this);
    qint64 count = 0;
    try {
        // The count is awaited before the dialog exists, so the dialog opens already showing its
        // count line.
        auto counting = m_actions.countEntries(path);
        count = co_await counting;
    } catch (const std::exception&) {
        count = 0; // the dialog still opens; the line then says no notes use the tag
    }
    // The browser may have been destroyed while the count ran.
    if (!self || !m_anchor->window())
        co_return;
    // Only one rename dialog at a time; closeDialog refuses while that dialog is saving, so a save
    // in progress keeps its dialog open.
    if (m_dialog)
        m_dialog->closeDialog();
    // When the browser is gone the callback throws instead of using it; the call happens inside
    // the dialog's save, which shows a caught failure under the field.
    m_dialog = TagRenameDialog::open(m_anchor->window(), path, count, [self, path](QString newName) {
        if (!self)
            throw Error(u"Tag browser closed"_s);
        return self->applyRename(path, newName);
    });
}

QCoro::Task<void> TagBrowser::applyRename(QString oldPath, QString newPath)
{
    QPointer<TagBrowser> self(this);
    // Failures are not caught here; they reach the dialog's save, which keeps the dialog open and
    // shows the message.
    auto renaming = m_actions.rename(oldPath, newPath);
    co_await renaming;
    if (!self)
        co_return;
    shell::emitToast({u"success"_s, u"Renamed #%1 to #%2"_s.arg(oldPath, newPath), 5000, u"tag-rename"_s});
    followSelection(oldPath, newPath);
}

QCoro::Task<void> TagBrowser::remove(QString path)
{
    QPointer<TagBrowser> self(this);
    // Without a master key, deletion does nothing and no confirmation appears.
    if (!m_app.hasMasterKey())
        co_return;
    shell::DialogRequest request;
    request.title = u"Delete tag #%1?"_s.arg(path);
    request.message = u"This removes the tag from every note that uses it. The notes themselves are kept."_s;
    request.confirmLabel = u"Delete tag"_s;
    request.destructive = true;
    auto asking = shell::confirm(request);
    const bool yes = co_await asking;
    // A declined confirmation, or a browser destroyed while asking, ends here with nothing
    // deleted.
    if (!self || !yes)
        co_return;
    try {
        auto deleting = m_actions.remove(path);
        co_await deleting;
    } catch (const std::exception& e) {
        // On failure the selection is left untouched.
        shell::emitToast({u"error"_s, errorMessage(e), 5000, u"tag-delete-err"_s});
        co_return;
    }
    shell::emitToast({u"success"_s, u"Deleted tag #%1"_s.arg(path), 5000, u"tag-delete"_s});
    if (self)
        followSelection(path, {});
}

QCoro::Task<void> TagBrowser::move(QString path, int step)
{
    try {
        // A step of -1 moves the tag up and +1 moves it down, within the index's current tree; a
        // failure is only logged, with no toast.
        auto moving = m_actions.move(m_index.tree(), path, step);
        co_await moving;
    } catch (const std::exception& e) {
        qWarning() << "setTagOrder failed:" << errorMessage(e);
    }
}

void TagBrowser::followSelection(const QString& oldPath, const QString& newPath)
{
    // A notes list of a tag that no longer exists would stay empty: show the new name, or the
    // notes without a tag when it was deleted.
    const QString shown = shell::selectedTag(m_location);
    // Acts only while the notes section is showing a tag.
    if (shown.isEmpty() || shell::sectionOf(m_location.path) != shell::Section::Notes)
        return;
    // The slash makes this a path-prefix test: for "work", a shown "work" or "work/q1" matches but
    // "workshop" does not.
    const bool within = shown == oldPath || shown.startsWith(oldPath + u'/');
    if (!within)
        return;
    // Example: renaming "work" to "job" while "work/q1" is shown gives shown.mid(4) = "/q1", so
    // "job/q1" is selected; after a delete the notes section opens with no tag.
    if (newPath.isEmpty())
        Q_EMIT locationRequested(shell::withSection(shell::Section::Notes));
    else
        Q_EMIT locationRequested(shell::withSelectedTag(newPath + shown.mid(oldPath.size())));
}

} // namespace penlet::ui
