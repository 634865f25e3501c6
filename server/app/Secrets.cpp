#include "app/Secrets.h"

#include "util/Crypto.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace penlet::server {
namespace {

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return true;
}

// O_EXCL so two servers started at once on one folder cannot overwrite each other's secret.
void writeNewFile(const std::string& path, const std::string& content, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    const std::string data = content + "\n";
    const bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

Secrets loadOrCreateSecrets(const std::string& dataDir, const std::string& configuredKey)
{
    Secrets s;
    const std::string secretPath = dataDir + "/jwt_secret";
    std::string hex;
    if (!readFile(secretPath, hex)) {
        hex = crypto::toHex(crypto::randomBytes(32));
        writeNewFile(secretPath, hex, 0600);
    }
    struct stat st{};
    if (::stat(secretPath.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(secretPath.c_str(), 0600);
    if (hex.size() < 32)
        throw std::runtime_error(secretPath + " is too short to be a signing secret");
    s.jwtSecret = hex;
    s.codeKey = crypto::hmacSha256(hex, "penlet-server sign-in codes");

    if (!configuredKey.empty()) {
        s.publishableKey = configuredKey;
    } else {
        const std::string keyPath = dataDir + "/publishable_key";
        if (!readFile(keyPath, s.publishableKey) || s.publishableKey.empty()) {
            // 15 + 31 = 46 characters, the length of a hosted project's publishable key.
            s.publishableKey = "sb_publishable_" + crypto::randomAlphanumeric(31);
            writeNewFile(keyPath, s.publishableKey, 0600);
        }
    }
    return s;
}

} // namespace penlet::server
