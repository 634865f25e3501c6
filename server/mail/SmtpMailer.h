#pragma once
#include "mail/Mailer.h"

namespace penlet::server {

// Sends through an SMTP server with libcurl: smtps:// for implicit TLS; smtp:// must upgrade with
// STARTTLS, because a server (or someone in between) not offering it would otherwise receive the
// password and the codes in the clear. allowPlaintext is the operator's explicit opt-out.
class SmtpMailer final : public Mailer
{
public:
    SmtpMailer(std::string url, std::string from, bool allowPlaintext);
    bool send(const MailMessage& message) override;
    bool isSlow() const override { return true; }

private:
    std::string m_url;
    std::string m_from;
    bool m_allowPlaintext;
};

} // namespace penlet::server
