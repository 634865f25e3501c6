/*
 * Builds the trash screen's notice and the move-to-trash confirmation, each with
 * TRASH_RETENTION_DAYS (30) filled into its %1 placeholder.
 */
#include "core/entries/TrashRetention.h"

using namespace Qt::StringLiterals;

namespace penlet::entries {

QString trashRetentionNotice()
{
    return u"Items in Trash are permanently deleted after %1 days."_s.arg(TRASH_RETENTION_DAYS);
}

QString moveToTrashConfirmationText()
{
    return u"You can restore it from Trash within %1 days. After that it's permanently deleted."_s.arg(
        TRASH_RETENTION_DAYS);
}

} // namespace penlet::entries
