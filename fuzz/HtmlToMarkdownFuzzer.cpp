// The HTML to Markdown converter, with and without the Evernote rules.
#include "FuzzInput.h"

#include "core/transfer/HtmlToMarkdown.h"
#include "core/transfer/TextHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString html = penlet::transfer::decodeUtf8(penlet::fuzz::bytesOf(data, size));
    (void)penlet::transfer::htmlToMarkdown(html, false);
    (void)penlet::transfer::htmlToMarkdown(html, true);
    return 0;
}
