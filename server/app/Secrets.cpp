#include "app/Secrets.h"

#include "storage/Database.h"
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
    const bool ok =
        ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        throw std::runtime_error("cannot write " + path);
}

std::string newSigningSecret()
{
    return crypto::toHex(crypto::randomBytes(32));
}

// 15 + 31 = 46 characters, the length of a hosted project's publishable key.
std::string newPublishableKey()
{
    return "sb_publishable_" + crypto::randomAlphanumeric(31);
}

Secrets secretsFrom(const std::string& signingHex, const std::string& publishableKey,
                    const std::string& where)
{
    if (signingHex.size() < 32)
        throw std::runtime_error(where + " is too short to be a signing secret");
    return Secrets{signingHex, crypto::hmacSha256(signingHex, "penlet-server sign-in codes"), publishableKey};
}

// The stored value of a shared setting; `candidate` is stored first when there is none. Servers
// starting at once agree: the first insert wins and everyone reads it back.
std::string sharedSetting(Database& db, const std::string& name, const std::string& candidate)
{
    db.prepare("INSERT INTO server_settings (name, value) VALUES (?1, ?2) ON CONFLICT (name) DO NOTHING")
        ->bind(1, name)
        .bind(2, candidate)
        .step();
    auto read = db.prepare("SELECT value FROM server_settings WHERE name = ?1");
    read->bind(1, name);
    if (!read->step())
        throw std::runtime_error("the shared setting " + name + " could not be stored");
    return read->text(0);
}

} // namespace

Secrets loadOrCreateSharedSecrets(Database& db, const std::string& dataDir, const std::string& configuredKey)
{
    std::string fromFile;
    const std::string signing = sharedSetting(
        db, "jwt_secret", readFile(dataDir + "/jwt_secret", fromFile) ? fromFile : newSigningSecret());
    std::string publishable = configuredKey;
    if (publishable.empty()) {
        fromFile.clear();
        publishable = sharedSetting(db, "publishable_key",
                                    readFile(dataDir + "/publishable_key", fromFile) && !fromFile.empty()
                                        ? fromFile
                                        : newPublishableKey());
    }
    return secretsFrom(signing, publishable, "the shared jwt_secret setting");
}

Secrets loadOrCreateSecrets(const std::string& dataDir, const std::string& configuredKey)
{
    const std::string secretPath = dataDir + "/jwt_secret";
    std::string hex;
    if (!readFile(secretPath, hex)) {
        hex = newSigningSecret();
        writeNewFile(secretPath, hex, 0600);
    }
    struct stat st
    {
    };
    if (::stat(secretPath.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(secretPath.c_str(), 0600);

    std::string publishable = configuredKey;
    if (publishable.empty()) {
        const std::string keyPath = dataDir + "/publishable_key";
        if (!readFile(keyPath, publishable) || publishable.empty()) {
            publishable = newPublishableKey();
            writeNewFile(keyPath, publishable, 0600);
        }
    }
    return secretsFrom(hex, publishable, secretPath);
}

} // namespace penlet::server
