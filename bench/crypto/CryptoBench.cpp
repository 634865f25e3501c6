// Our envelope and key derivation against the bare libraries on the same input: the difference
// is what Base64, UTF-8 and the wrappers cost.
#include "core/crypto/Base64.h"
#include "core/crypto/CryptoConstants.h"
#include "core/crypto/Envelope.h"
#include "core/crypto/KeyDerivation.h"
#include "core/crypto/Utf8.h"
#include "RunBenchmarks.h"

#include <QByteArray>
#include <QString>

#include <argon2.h>
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>
#include <cstdlib>

using namespace penlet::crypto;

namespace {

// A 10 KB Markdown body, mostly ASCII with some accented and CJK text, as notes tend to be.
QString body()
{
    const QString paragraph = QStringLiteral(
        "## Caf\u00e9 notes\n\nMet with the team about the release; \u65e5\u672c\u8a9e tags #work/planning. "
        "- [ ] write the changelog\n- [x] review **crypto** and _sync_ code\n\n");
    QString text;
    while (text.toUtf8().size() < 10 * 1024)
        text += paragraph;
    return text;
}

// A constant key of KEY_BYTES repeated bytes, shared by the envelope and raw benchmarks so both
// encrypt under the same key.
const QByteArray benchKey(KEY_BYTES, '\x5a');

void BM_EnvelopeEncryptDecrypt(benchmark::State& state)
{
    // The body is built once, outside the timed loop, so its construction is not counted.
    const QString text = body();
    for (auto _ : state) {
        // Each iteration is a full round trip: seal and open, with the opened text kept alive so
        // the work cannot be optimised away.
        const EncryptedEnvelope envelope = encrypt(text, benchKey);
        QString opened = decrypt(envelope, benchKey);
        benchmark::DoNotOptimize(opened);
    }
    // Throughput counts the UTF-8 bytes of the body, the same quantity the raw benchmark counts,
    // so the two bytes-per-second figures compare directly.
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_EnvelopeEncryptDecrypt);

void BM_RawSecretboxSealOpen(benchmark::State& state)
{
    const QByteArray message = body().toUtf8();
    const auto* key = reinterpret_cast<const unsigned char*>(benchKey.constData());
    // A new random nonce is drawn on each iteration, so the key never seals two messages under one
    // nonce, and the random draw is part of the raw figure.
    std::array<unsigned char, crypto_secretbox_NONCEBYTES> nonce;
    for (auto _ : state) {
        randombytes_buf(nonce.data(), nonce.size());
        // secretbox_easy writes the tag and ciphertext together, so the output is the message
        // length plus crypto_secretbox_MACBYTES; Qt::Uninitialized skips a zero fill that would
        // add to the time.
        QByteArray sealed(message.size() + crypto_secretbox_MACBYTES, Qt::Uninitialized);
        crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data()),
                              reinterpret_cast<const unsigned char*>(message.constData()),
                              static_cast<unsigned long long>(message.size()), nonce.data(), key);
        QByteArray opened(message.size(), Qt::Uninitialized);
        // A non-zero result means the tag did not verify; aborting stops a broken round trip from
        // being reported as a timing.
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(opened.data()),
                                       reinterpret_cast<const unsigned char*>(sealed.constData()),
                                       static_cast<unsigned long long>(sealed.size()), nonce.data(),
                                       key) != 0)
            std::abort();
        benchmark::DoNotOptimize(opened);
    }
    state.SetBytesProcessed(state.iterations() * message.size());
}
BENCHMARK(BM_RawSecretboxSealOpen);

// Where the envelope's extra time goes: the text conversions and the Base64 of one 10 KB body.
void BM_PartToUtf8(benchmark::State& state)
{
    const QString text = body();
    for (auto _ : state) {
        QByteArray bytes = text.toUtf8();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_PartToUtf8);

void BM_PartDecodeUtf8Strict(benchmark::State& state)
{
    const QByteArray bytes = body().toUtf8();
    for (auto _ : state) {
        QString text = decodeUtf8Strict(bytes);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_PartDecodeUtf8Strict);

void BM_PartEncodeBase64(benchmark::State& state)
{
    const QByteArray bytes = body().toUtf8();
    for (auto _ : state) {
        QString text = encodeBase64(bytes);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_PartEncodeBase64);

void BM_PartDecodeBase64(benchmark::State& state)
{
    // The input is Base64-encoded once before the loop, so only decoding is timed.
    const QString text = encodeBase64(body().toUtf8());
    for (auto _ : state) {
        QByteArray bytes = decodeBase64(text);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_PartDecodeBase64);

const QString passphrase = QStringLiteral("correct horse battery staple");
// The same passphrase and a fixed salt of ARGON2ID_SALT_BYTES bytes feed both the wrapped and the
// bare derivation.
const QByteArray salt(ARGON2ID_SALT_BYTES, '\x11');

void BM_DeriveMasterKeyArgon2idDefaults(benchmark::State& state)
{
    // Only the algorithm and salt are set and the other four fields are left value-initialised;
    // the raw counterpart passes ARGON2ID_DEFAULTS explicitly, so the two figures compare only
    // while empty fields mean those defaults.
    const KdfDescriptor descriptor{ALGO_ARGON2ID, salt, {}, {}, {}, {}};
    for (auto _ : state) {
        MasterKey key = deriveMasterKeyV2(passphrase, descriptor);
        benchmark::DoNotOptimize(key);
    }
}
// Key derivation takes milliseconds per call, so it is reported in ms rather than the library's
// default unit.
BENCHMARK(BM_DeriveMasterKeyArgon2idDefaults)->Unit(benchmark::kMillisecond);

void BM_RawArgon2idDefaults(benchmark::State& state)
{
    const QByteArray password = passphrase.toUtf8();
    std::array<unsigned char, KEY_BYTES> out;
    for (auto _ : state) {
        // The arguments are time cost, memory cost and parallelism, then the password and salt
        // with their lengths, then the output buffer of KEY_BYTES; the passphrase is converted to
        // UTF-8 before the loop, so that conversion stays in the wrapper's difference.
        argon2id_hash_raw(ARGON2ID_DEFAULTS.t, ARGON2ID_DEFAULTS.m, ARGON2ID_DEFAULTS.p, password.constData(),
                          static_cast<size_t>(password.size()), salt.constData(),
                          static_cast<size_t>(salt.size()), out.data(), out.size());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RawArgon2idDefaults)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // libsodium must be initialised before randombytes_buf or crypto_secretbox is called; a
    // negative result is a failure, and the program exits with 1 before running any benchmark.
    if (sodium_init() < 0)
        return 1;
    return penlet::bench::runBenchmarks(argc, argv);
}
