// One import parser (chosen at build time by PENLET_FUZZ_PARSER) over one archive member. A parser
// answers items or a skip reason for any input; an exception, a crash or a hang is a fault.
#include "FuzzInput.h"

#include "core/transfer/Parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const penlet::transfer::ArchiveMember member = penlet::fuzz::memberOf(data, size);
    const penlet::transfer::ParseOutcome outcome = penlet::transfer::PENLET_FUZZ_PARSER(member);
    // A parse either fails with a reason or yields items, each with a known type.
    if (outcome.failure && !outcome.items.isEmpty())
        __builtin_trap();
    for (const auto& item : outcome.items)
        if (item.type != u"note" && item.type != u"journal")
            __builtin_trap();
    return 0;
}
