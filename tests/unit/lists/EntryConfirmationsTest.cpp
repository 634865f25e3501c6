/*
 * Checks the confirmation dialogs for trashing and permanently deleting entries. The no-argument
 * requests use single-entry wording, while a count names the number with "note" or "notes". Every
 * case is destructive and has its own title and confirm label.
 */
#include "core/lists/EntryConfirmations.h"

#include <QList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace penlet::lists::test {
namespace {

TEST(EntryConfirmations, TrashAndDeleteForeverAskTheirQuestionsForOneOrMany)
{
    struct Case
    {
        shell::DialogRequest request;
        QString title;
        QString message;
        QString confirm;
    };
    // A count of 1 still uses the count wording ("Move 1 note"), so passing 1 differs from passing
    // nothing.
    const QList<Case> cases = {
        {moveToTrashRequest(), u"Move to Trash?"_s,
         u"You can restore it from Trash within 30 days. After that it's permanently deleted."_s,
         u"Move to Trash"_s},
        {moveToTrashRequest(1), u"Move to Trash?"_s,
         u"Move 1 note to Trash. After 30 days they're permanently deleted."_s, u"Move to Trash"_s},
        {moveToTrashRequest(3), u"Move to Trash?"_s,
         u"Move 3 notes to Trash. After 30 days they're permanently deleted."_s, u"Move to Trash"_s},
        {deleteForeverRequest(), u"Delete forever?"_s,
         u"This note will be permanently removed and cannot be recovered."_s, u"Delete forever"_s},
        {deleteForeverRequest(2), u"Delete forever?"_s, u"Delete 2 notes forever? This cannot be undone."_s,
         u"Delete forever"_s},
    };
    for (const Case& c : cases) {
        // Title and confirm label are optional; value_or turns an absent one into an empty string,
        // which fails the match.
        EXPECT_EQ(c.request.title.value_or(QString()), c.title);
        EXPECT_EQ(c.request.message, c.message);
        EXPECT_EQ(c.request.confirmLabel.value_or(QString()), c.confirm);
        EXPECT_TRUE(c.request.destructive);
    }
}

} // namespace
} // namespace penlet::lists::test
