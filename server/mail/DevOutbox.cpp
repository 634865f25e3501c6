/*
 * Writes each message to its own new file in the folder, and logs the sign-in code to the console
 * only after the write succeeds.
 */
#include "mail/DevOutbox.h"

#include "util/Log.h"
#include "util/Time.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

namespace penlet::server {

DevOutbox::DevOutbox(std::string folder)
    : m_folder(std::move(folder))
{
}

bool DevOutbox::send(const MailMessage& message)
{
    std::string safe;
    for (char c : message.to)
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '@' || c == '.' || c == '-' || c == '_') ? c : '_';
    char prefix[64];
    // The zero-padded milliseconds and the per-instance counter make names sort by send time and
    // keep two sends in one millisecond apart.
    std::snprintf(prefix, sizeof prefix, "%013lld-%06llu-", static_cast<long long>(time::nowMillis()),
                  static_cast<unsigned long long>(++m_sequence));
    const std::string path = m_folder + "/" + prefix + safe + ".eml";
    const std::string content = "To: " + message.to + "\nSubject: " + message.subject + "\nDate: " + time::isoNowMillis()
        + "\n\n" + message.body;
    // O_EXCL fails on an existing file instead of overwriting it, and 0600 lets only the owner
    // read it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A short write counts as a failure.
    const bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    if (ok)
        log::info("dev outbox: sign-in code for " + message.to + ": " + message.code);
    return ok;
}

} // namespace penlet::server
