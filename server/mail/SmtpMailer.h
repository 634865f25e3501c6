#pragma once
#include "mail/Mailer.h"

namespace penlet::server {

// Sends through an SMTP server with libcurl (STARTTLS when offered; smtps:// for implicit TLS).
class SmtpMailer final : public Mailer {
public:
    SmtpMailer(std::string url, std::string from);
    bool send(const MailMessage& message) override;
    bool isSlow() const override { return true; }

private:
    std::string m_url;
    std::string m_from;
};

} // namespace penlet::server
