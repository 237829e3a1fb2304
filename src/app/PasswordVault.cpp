// AES-256-GCM sealing and opening of saved passwords with OpenSSL, and the per-user key made
// at first need and kept in the secret store.

#include "app/PasswordVault.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

// Turns a password into text fit for the saved logins and back. protect gets the key, making one
// if the store has none, encrypts the UTF-8 bytes and returns Prefix followed by Base64; reveal
// undoes those steps and hands back unprefixed values as they are. The sealed bytes are nonce,
// ciphertext and tag, an order on which encrypt and decrypt must agree. Once found or made, the
// key stays in FKey and the store is not asked again.
constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
const QString KeyName = QStringLiteral("saved-logins-key");

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

auto* bytes(QByteArray& a) {
    return reinterpret_cast<unsigned char*>(a.data());
}
const auto* bytes(const QByteArray& a) {
    return reinterpret_cast<const unsigned char*>(a.data());
}

std::optional<QByteArray> encrypt(const QByteArray& key, const QByteArray& clear) {
    QByteArray nonce(NonceSize, '\0');
    // GCM must not use a nonce twice under one key, so each call draws a new one and stores it
    // with the result.
    if (RAND_bytes(bytes(nonce), NonceSize) != 1)
        return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    QByteArray out(clear.size() + 16, '\0');
    int len = 0;
    int total = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), bytes(out), &len, bytes(clear), int(clear.size())) != 1)
        return std::nullopt;
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), bytes(out) + total, &len) != 1)
        return std::nullopt;
    total += len;
    out.truncate(total);
    QByteArray tag(TagSize, '\0');
    // The tag exists only after the final step. An 8-byte password yields 12 + 8 + 16 = 36 bytes.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, tag.data()) != 1)
        return std::nullopt;
    return nonce + out + tag;
}

std::optional<QByteArray> decrypt(const QByteArray& key, const QByteArray& sealed) {
    // Anything under 28 bytes cannot hold nonce and tag; exactly 28 is an encrypted empty text.
    if (sealed.size() < NonceSize + TagSize)
        return std::nullopt;
    const QByteArray nonce = sealed.left(NonceSize);
    const QByteArray body = sealed.mid(NonceSize, sealed.size() - NonceSize - TagSize);
    QByteArray tag = sealed.right(TagSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    QByteArray out(body.size() + 16, '\0');
    int len = 0;
    int total = 0;
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), bytes(out), &len, bytes(body), int(body.size())) != 1)
        return std::nullopt;
    total = len;
    // The tag must be set before the final step, which compares it; until that succeeds the bytes
    // in out must not be used.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), bytes(out) + total, &len) != 1)
        return std::nullopt;
    total += len;
    out.truncate(total);
    return out;
}

} // namespace

TPasswordVault::TPasswordVault(TSecretStore& store) : FStore(store) {}

bool TPasswordVault::isProtected(const QString& stored) {
    return stored.startsWith(QLatin1String(Prefix));
}

std::optional<QByteArray> TPasswordVault::key(bool create) {
    if (FKey)
        return FKey;
    QByteArray value;
    switch (FStore.read(KeyName, value)) {
    case TSecretStore::Status::Found:
        // A stored value of another length gives no key and is not replaced, even when create is
        // true.
        if (value.size() == KeySize)
            FKey = value;
        break;
    case TSecretStore::Status::NotFound:
        if (create) {
            value = QByteArray(KeySize, '\0');
            // The key is kept only once it has been written; otherwise passwords would be sealed
            // under a key lost at exit.
            if (RAND_bytes(bytes(value), KeySize) == 1 && FStore.write(KeyName, value))
                FKey = value;
        }
        break;
    // Kept apart from NotFound, so that a store out of reach does not lead to a new key.
    case TSecretStore::Status::Unavailable:
        break;
    }
    return FKey;
}

QString TPasswordVault::reveal(const QString& stored) {
    if (!isProtected(stored))
        return stored;
    // No key is made here, since a new one could not open an old value.
    const auto k = key(false);
    if (!k)
        return {};
    // Invalid Base64 decodes to an empty array, which decrypt refuses as too short.
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(int(qstrlen(Prefix))).toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto clear = decrypt(*k, sealed);
    return clear ? QString::fromUtf8(*clear) : QString();
}

std::optional<QString> TPasswordVault::protect(const QString& password) {
    const auto k = key(true);
    if (!k)
        return std::nullopt;
    const auto sealed = encrypt(*k, password.toUtf8());
    if (!sealed)
        return std::nullopt;
    return QLatin1String(Prefix) + QString::fromLatin1(sealed->toBase64());
}
