#pragma once

#include <QStringView>

struct UCollator;

// Natural order of names: the Unicode Collation Algorithm at primary strength (a, A and á are
// equal) with digit runs compared as numbers (item2 before item10).
namespace penlet::entries {

// Negative, zero or positive, under the process's default ICU locale. Zero for texts equal at
// primary strength: callers that need a total order add their own tie-break.
int naturalCompare(QStringView a, QStringView b);

inline bool naturalLess(QStringView a, QStringView b)
{
    return naturalCompare(a, b) < 0;
}

// True for ICU's POSIX/C locale ids ("en_US_POSIX", "c", "posix"). That locale's collation
// rules order upper case before lower case at the primary level, so it is not case- or
// accent-blind and must not be used for natural order.
bool isPosixLocaleId(const char* localeId);

// A primary-strength, numeric collator for one locale; a POSIX locale (or one ICU cannot open)
// falls back to the root rules. Comparing is const and safe from several threads at once: ICU
// documents ucol_strcoll on a shared, unmodified collator as thread-safe.
class NaturalCollator
{
public:
    explicit NaturalCollator(const char* localeId);
    ~NaturalCollator();
    NaturalCollator(const NaturalCollator&) = delete;
    NaturalCollator& operator=(const NaturalCollator&) = delete;

    int compare(QStringView a, QStringView b) const;

    // The locale whose rules are in use ("root" after a fall-back).
    const char* actualLocale() const;

private:
    UCollator* m_collator = nullptr;
};

} // namespace penlet::entries
