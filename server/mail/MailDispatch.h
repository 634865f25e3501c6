#pragma once
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include "mail/Mailer.h"

namespace penlet::server {

// Runs a slow mailer on the worker pool and resumes the caller on its own executor afterwards,
// so an SMTP round trip never stalls other requests.
boost::asio::awaitable<bool> deliverMail(Mailer& mailer, boost::asio::thread_pool& pool, MailMessage message);

} // namespace penlet::server
