#include "support/ServerProcess.h"
#include "support/TestClient.h"

#include <gtest/gtest.h>

#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include <mutex>
#include <thread>

using namespace penlet::test;
using nlohmann::json;
namespace asio = boost::asio;

namespace {

// A plain-text SMTP server on loopback that offers AUTH but never STARTTLS, as a connection
// whose STARTTLS was stripped on the way looks; it records every line it receives.
class FakeSmtp {
public:
    FakeSmtp()
    {
        m_acceptor.open(asio::ip::tcp::v4());
        m_acceptor.bind({asio::ip::make_address("127.0.0.1"), 0});
        m_acceptor.listen();
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeSmtp()
    {
        // A blocking accept is not woken by closing the acceptor: knock once instead.
        boost::system::error_code ec;
        asio::ip::tcp::socket knock(m_io);
        knock.connect(m_acceptor.local_endpoint(), ec);
        knock.close(ec);
        m_thread.join();
    }
    int port() const { return m_acceptor.local_endpoint().port(); }
    std::string received()
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void serve()
    {
        boost::system::error_code ec;
        asio::ip::tcp::socket s(m_io);
        m_acceptor.accept(s, ec);
        if (ec)
            return;
        const auto say = [&](const std::string& line) { asio::write(s, asio::buffer(line + "\r\n"), ec); };
        say("220 fake ESMTP");
        std::string buffer;
        bool inData = false;
        int sasl = 0; // credential lines still to come
        while (!ec) {
            const auto n = asio::read_until(s, asio::dynamic_buffer(buffer), "\r\n", ec);
            if (ec)
                break;
            const std::string line = buffer.substr(0, n - 2);
            buffer.erase(0, n);
            {
                std::lock_guard lock(m_mutex);
                m_received += line + "\n";
            }
            if (inData) {
                if (line == ".") {
                    inData = false;
                    say("250 queued");
                }
            } else if (line.rfind("EHLO", 0) == 0) {
                say("250-fake");
                say("250 AUTH PLAIN LOGIN");
            } else if (line == "AUTH PLAIN" || line == "AUTH LOGIN") {
                say("334 ");
                sasl = line == "AUTH PLAIN" ? 1 : 2;
            } else if (sasl > 0) {
                if (--sasl == 0)
                    say("235 ok");
                else
                    say("334 ");
            } else if (line.rfind("AUTH", 0) == 0) {
                say("235 ok");
            } else if (line == "DATA") {
                inData = true;
                say("354 go on");
            } else if (line == "QUIT") {
                say("221 bye");
                break;
            } else if (line.rfind("MAIL", 0) == 0 || line.rfind("RCPT", 0) == 0 || line.rfind("HELO", 0) == 0) {
                say("250 ok");
            } else {
                say("502 not here");
            }
        }
    }

    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor{m_io};
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_received;
};

} // namespace

TEST(ServerMailTest, PlainSmtpNeedsTlsUnlessTheOperatorAllowsPlainText)
{
    struct Case {
        bool allowPlainText;
        int status;
    };
    for (const Case c : {Case{false, 500}, Case{true, 200}}) {
        FakeSmtp smtp;
        std::vector<std::string> args = {"--dev=0", "--smtp-url",
                                         "smtp://user:hunter2@127.0.0.1:" + std::to_string(smtp.port()),
                                         "--smtp-from", "penlet@example.org"};
        if (c.allowPlainText)
            args.push_back("--smtp-allow-plaintext");
        ServerProcess server(args);
        Client client(server);
        const auto r = client.otp("mail@example.org");
        EXPECT_EQ(r.status, c.status) << r.body;
        server.stop();
        const std::string seen = smtp.received();
        if (c.allowPlainText) {
            EXPECT_NE(seen.find("AUTH"), std::string::npos) << seen;
            EXPECT_NE(seen.find("Your Penlet sign-in code"), std::string::npos) << seen;
        } else {
            EXPECT_EQ(r.json()["message"], "Error sending confirmation email");
            EXPECT_EQ(seen.find("AUTH"), std::string::npos) << seen;
            EXPECT_EQ(seen.find("MAIL FROM"), std::string::npos) << seen;
        }
    }
}
