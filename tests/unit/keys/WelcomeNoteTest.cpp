#include "core/keys/WelcomeNote.h"
#include "core/store/TagText.h"

#include <gtest/gtest.h>

namespace penlet::keys::test {
namespace {

// A new account must not find tags it never made: the note's examples carry none under the
// grammar the tag index reads.
TEST(WelcomeNote, CarriesNoTag)
{
    EXPECT_TRUE(store::extractTags(welcomeNoteMarkdown()).isEmpty())
        << store::extractTags(welcomeNoteMarkdown()).join(u',').toStdString();
}

} // namespace
} // namespace penlet::keys::test
