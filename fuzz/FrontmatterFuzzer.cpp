// The front-matter reader and the small text rules every parser runs over untrusted text.
#include "FuzzInput.h"

#include "core/markdown/FrontmatterBlock.h"
#include "core/store/TagText.h"
#include "core/transfer/Frontmatter.h"
#include "core/transfer/TextHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace penlet::transfer;
    const QString text = decodeUtf8(penlet::fuzz::bytesOf(data, size));
    const Frontmatter front = stripFrontmatter(text);
    // The body is always a tail of the text.
    if (!text.endsWith(front.body))
        __builtin_trap();
    if (const auto block = penlet::markdown::splitFrontmatter(text)) {
        const FrontmatterFields fields = readFrontmatterFields(block->lines);
        (void)fields.list(QStringLiteral("tags"));
    }
    (void)ensureH1(front.body, front.title.value_or(QStringLiteral("Untitled")));
    (void)penlet::store::extractTags(text);
    (void)pathToTag(text.left(512));
    for (const QString& tag : front.tags)
        if (tag.isEmpty() || tag != slugifyTag(tag))
            __builtin_trap();
    return 0;
}
