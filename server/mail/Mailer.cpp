/*
 * Builds the plain-text sign-in mail: the code indented on its own line, a single-use and lifetime
 * notice, and the site URL only when one is given.
 */
#include "mail/Mailer.h"

namespace penlet::server {

std::string signInMailBody(const std::string& code, int lifetimeMinutes, const std::string& siteUrl)
{
    std::string body = "Your Penlet sign-in code is:\n\n    " + code +
                       "\n\nIt can be used once and expires in " + std::to_string(lifetimeMinutes) +
                       " minutes.\nIf you did not ask to sign in, ignore this mail.\n";
    if (!siteUrl.empty())
        body += "\n" + siteUrl + "\n";
    return body;
}

} // namespace penlet::server
