#pragma once
#include <memory>
#include <string>

namespace penlet::server {

struct MailMessage {
    std::string to;
    std::string subject;
    std::string body;
    std::string code; // shown on the console in development mode only
};

// Delivers one message; blocking, so callers run it off the I/O thread when it may be slow.
class Mailer {
public:
    virtual ~Mailer() = default;
    virtual bool send(const MailMessage& message) = 0;
    virtual bool isSlow() const = 0;
};

std::string signInMailBody(const std::string& code, int lifetimeMinutes, const std::string& siteUrl);

} // namespace penlet::server
