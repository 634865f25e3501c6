/*
 * Builds the confirmation dialogs for moving entries to the trash or deleting them for good. Each
 * dialog is marked destructive. A positive count gives bulk wording with the number and "note" or
 * "notes", while count 0 gives the single-entry wording.
 */
#include "core/lists/EntryConfirmations.h"

#include "core/entries/TrashRetention.h"

using namespace Qt::StringLiterals;

namespace penlet::lists {

namespace {

QString notesWord(qsizetype n)
{
    return n == 1 ? u"note"_s : u"notes"_s;
}

} // namespace

shell::DialogRequest moveToTrashRequest(qsizetype count)
{
    shell::DialogRequest request;
    request.title = u"Move to Trash?"_s;
    // Count 0 takes the shared single-entry text from the trash retention module; count 3, for
    // example, reads "Move 3 notes to Trash" followed by the retention days.
    request.message = count > 0
                          ? u"Move %1 %2 to Trash. After %3 days they're permanently deleted."_s.arg(count)
                                .arg(notesWord(count))
                                .arg(entries::TRASH_RETENTION_DAYS)
                          : entries::moveToTrashConfirmationText();
    request.confirmLabel = u"Move to Trash"_s;
    request.destructive = true;
    return request;
}

shell::DialogRequest deleteForeverRequest(qsizetype count)
{
    shell::DialogRequest request;
    request.title = u"Delete forever?"_s;
    request.message = count > 0
                          ? u"Delete %1 %2 forever? This cannot be undone."_s.arg(count).arg(notesWord(count))
                          : u"This note will be permanently removed and cannot be recovered."_s;
    request.confirmLabel = u"Delete forever"_s;
    request.destructive = true;
    return request;
}

shell::DialogRequest deleteOpenEntryForeverRequest()
{
    // Starts from the single-entry question and only swaps its message.
    shell::DialogRequest request = deleteForeverRequest();
    request.message = u"This entry will be permanently removed and cannot be recovered."_s;
    return request;
}

} // namespace penlet::lists
