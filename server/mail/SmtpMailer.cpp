/*
 * Each call sends one message through a fresh libcurl easy handle. The headers and the
 * CRLF-converted body are built into one buffer that readPayload hands to libcurl. Sender and
 * recipient go in angle brackets, and TLS is required unless plaintext was allowed.
 */
#include "mail/SmtpMailer.h"

#include "util/Crypto.h"
#include "util/Log.h"

#include <curl/curl.h>

#include <cstring>
#include <ctime>

namespace penlet::server {
namespace {

struct Upload
{
    std::string data;
    std::size_t offset = 0;
};

// libcurl calls this until it returns 0. Each call copies as much of the remaining text as fits in
// size*count bytes and advances offset.
std::size_t readPayload(char* buffer, std::size_t size, std::size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const std::size_t room = size * count;
    const std::size_t n = std::min(room, upload->data.size() - upload->offset);
    std::memcpy(buffer, upload->data.data() + upload->offset, n);
    upload->offset += n;
    return n;
}

// The current UTC time in mail Date format, with a fixed +0000 offset.
std::string rfc5322Date()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return buf;
}

// Header values never carry CR or LF, so an address cannot inject headers.
std::string headerSafe(std::string v)
{
    for (char& c : v)
        if (c == '\r' || c == '\n')
            c = ' ';
    return v;
}

} // namespace

SmtpMailer::SmtpMailer(std::string url, std::string from, bool allowPlaintext)
    : m_url(std::move(url)), m_from(std::move(from)), m_allowPlaintext(allowPlaintext)
{
}

bool SmtpMailer::send(const MailMessage& message)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    Upload upload;
    // A blank line (CRLF CRLF) ends the headers. The Message-ID is made unique with a random UUID.
    upload.data = "Date: " + rfc5322Date() + "\r\nTo: <" + headerSafe(message.to) + ">\r\nFrom: <" +
                  headerSafe(m_from) + ">\r\nMessage-ID: <" + crypto::uuidV4() +
                  "@penlet-server>\r\nSubject: " + headerSafe(message.subject) +
                  "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
    // SMTP lines end in CRLF, so each LF becomes CRLF: "a\nb" is sent as "a\r\nb".
    for (char c : message.body) {
        if (c == '\n')
            upload.data += "\r\n";
        else
            upload.data += c;
    }
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + message.to + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + m_from + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readPayload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // CURLUSESSL_ALL fails the transfer when TLS cannot be had. CURLUSESSL_TRY goes on in plain
    // text.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     static_cast<long>(m_allowPlaintext ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // The whole transfer is capped at 30 seconds. NOSIGNAL stops libcurl from using signals, since
    // it runs on a worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode rc = curl_easy_perform(curl);
    // The list and the handle are freed before the result is checked, so both outcomes release
    // them.
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        log::error(std::string("SMTP delivery failed: ") + curl_easy_strerror(rc));
        return false;
    }
    return true;
}

} // namespace penlet::server
