#pragma once
#include "mail/Mailer.h"

#include <cstdint>

namespace penlet::server {

// Development delivery: one file per message in a folder, plus one console line.
class DevOutbox final : public Mailer {
public:
    explicit DevOutbox(std::string folder);
    bool send(const MailMessage& message) override;
    bool isSlow() const override { return false; }

private:
    std::string m_folder;
    std::uint64_t m_sequence = 0;
};

} // namespace penlet::server
