/*
 * Orders strings for display with an ICU collator at primary strength with numeric collation, so
 * case and accents are ignored and digit runs compare by value ("note 9" before "note 10").
 * NaturalCollator opens a collator for the given locale unless the id names the C or POSIX locale.
 * If that is skipped or fails, it opens one with an empty locale id, and if neither opens it
 * compares case-insensitively with Qt. naturalCompare shares one such collator, built on ICU's
 * default locale.
 */
#include "core/entries/NaturalCompare.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <strings.h>

namespace penlet::entries {
namespace {

UCollator* openPrimaryNumeric(const char* localeId)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(localeId, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        return nullptr;
    }
    ucol_setStrength(collator, UCOL_PRIMARY);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        return nullptr;
    }
    return collator;
}

int32_t lengthOf(QStringView s)
{
    return static_cast<int32_t>(s.size());
}

const UChar* charsOf(QStringView s)
{
    return s.utf16();
}

} // namespace

bool isPosixLocaleId(const char* localeId)
{
    if (localeId == nullptr)
        return false;
    char language[ULOC_LANG_CAPACITY] = {};
    char variant[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(localeId, language, sizeof language, &status);
    // Reset so that a failure from the language lookup does not make the variant lookup do
    // nothing, as ICU calls do when handed a failed status.
    status = U_ZERO_ERROR;
    uloc_getVariant(localeId, variant, sizeof variant, &status);
    // "C" and "posix" match on the language, "en_US_POSIX" on its variant.
    return strcasecmp(variant, "POSIX") == 0 || strcasecmp(language, "c") == 0 ||
           strcasecmp(language, "posix") == 0;
}

NaturalCollator::NaturalCollator(const char* localeId)
{
    if (!isPosixLocaleId(localeId))
        m_collator = openPrimaryNumeric(localeId);
    if (m_collator == nullptr)
        m_collator = openPrimaryNumeric("");
}

NaturalCollator::~NaturalCollator()
{
    ucol_close(m_collator);
}

int NaturalCollator::compare(QStringView a, QStringView b) const
{
    if (m_collator == nullptr) // ICU without data: keep a usable, case-blind order
        return a.compare(b, Qt::CaseInsensitive);
    return ucol_strcoll(m_collator, charsOf(a), lengthOf(a), charsOf(b), lengthOf(b));
}

const char* NaturalCollator::actualLocale() const
{
    if (m_collator == nullptr)
        return "";
    UErrorCode status = U_ZERO_ERROR;
    const char* locale = ucol_getLocaleByType(m_collator, ULOC_ACTUAL_LOCALE, &status);
    return U_SUCCESS(status) && locale != nullptr ? locale : "";
}

int naturalCompare(QStringView a, QStringView b)
{
    // One collator for the process, opened on first use (a thread-safe static); sharing it is
    // cheaper than a clone per thread and ucol_strcoll does not modify it.
    static const NaturalCollator collator(uloc_getDefault());
    return collator.compare(a, b);
}

} // namespace penlet::entries
