#pragma once

#include <QString>

namespace penlet::entries {

// How long the trash screen says items stay there. Nothing is removed by age on this device.
inline constexpr int TRASH_RETENTION_DAYS = 30;

// The one-line notice at the top of the trash screen.
QString trashRetentionNotice();

// The body of the "Move to Trash?" confirmation.
QString moveToTrashConfirmationText();

} // namespace penlet::entries
