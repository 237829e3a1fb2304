// AES-256-CFB8 through OpenSSL with its key wiped after use, the encrypted fields' Base64 form
// of salt, vector and cipher text, and random bytes from the system.

#include "update/AEScrypt.h"

#include "JSON/errors.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QStringDecoder>
#include <memory>

namespace {

// Encrypts text to the Base64 of salt, vector and cipher text, and turns it back. The string
// methods handle the Base64, Encrypt and Decrypt lay out or cut up the bytes, and the methods
// below them derive the key, then call Init, run the cipher and call Burn. Key, vector and bit
// count are members that hold a value between Init and Burn, so the CFB8 methods need Init first
// and one object cannot run two operations at once. Failures are raised as TError.
constexpr int kSaltLen = 8;
constexpr int kIvLen = 16;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// OPENSSL_cleanse is used because a compiler may drop a plain fill of memory that is about to be
// released. The non-const data() detaches first, so an array that shares its bytes has only its
// own copy cleared.
void wipe(QByteArray& b) {
    if (!b.isEmpty())
        OPENSSL_cleanse(b.data(), static_cast<size_t>(b.size()));
    b.clear();
}

// Init lets only 128, 192 and 256 through and runCFB8 refuses 0, so the default branch stands for
// 256.
const EVP_CIPHER* cfb8Cipher(int bits) {
    switch (bits) {
    case 128:
        return EVP_aes_128_cfb8();
    case 192:
        return EVP_aes_192_cfb8();
    default:
        return EVP_aes_256_cfb8();
    }
}

// Clear values travel as UTF-8; bytes that are not UTF-8 (a wrong passphrase) are taken
// one character per byte, so the text keeps the length of the data.
QString clearText(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call. The bytes 41 E9 are therefore read as Latin-1 and give two characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

[[noreturn]] void cryptoFailure() {
    throw TError(QStringLiteral("AES: errore della libreria crittografica"));
}

} // namespace

TAES_Crypt::TAES_Crypt(const QByteArray& passphrase) : FPassphrase(passphrase) {}

TAES_Crypt::~TAES_Crypt() {
    // An exception between Init and Burn leaves the key in the object; it is cleared here at the
    // latest.
    Burn();
    wipe(FPassphrase);
}

void TAES_Crypt::Init(const QByteArray& key, int size, const QByteArray& initVector) {
    // Both checks come before Burn, so a refused call leaves the earlier state in place. A key
    // longer than needed is accepted and cut to its first size / 8 bytes.
    if ((size != 128 && size != 192 && size != 256) || key.size() < size / 8)
        throw TError(QStringLiteral("AES: Invalid key size"));
    if (initVector.size() != kIvLen)
        throw TError(QStringLiteral("AES: Invalid initialization vector"));
    Burn();
    FKey = key.left(size / 8);
    FIv = initVector;
    FKeyBits = size;
}

void TAES_Crypt::SecretKey(const QByteArray& passphrase, THashType hashType, QByteArray& key,
                           const QByteArray& salt) {
    Q_UNUSED(hashType); // SHA-256 is the only hash in use
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    key.resize(32);
    unsigned int len = 0;
    // The salt is hashed before the passphrase; the other order would give another key and make
    // existing texts unreadable. The 32 bytes of SHA-256 are exactly an AES-256 key.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), salt.constData(), static_cast<size_t>(salt.size())) != 1 ||
        EVP_DigestUpdate(ctx.get(), passphrase.constData(),
                         static_cast<size_t>(passphrase.size())) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(key.data()), &len) != 1)
        cryptoFailure();
}

void TAES_Crypt::runCFB8(const QByteArray& in, QByteArray& out, bool encrypt) {
    // A bit count of 0 marks a cipher never initialised or already burnt.
    if (FKeyBits == 0)
        throw TError(QStringLiteral("AES: cipher not initialized"));
    // CFB8 works byte by byte without padding, so the output is as long as the input and no final
    // block has to be fetched.
    out.resize(in.size());
    if (in.isEmpty())
        return;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    if (!ctx ||
        EVP_CipherInit_ex(ctx.get(), cfb8Cipher(FKeyBits), nullptr,
                          reinterpret_cast<const unsigned char*>(FKey.constData()),
                          reinterpret_cast<const unsigned char*>(FIv.constData()),
                          encrypt ? 1 : 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                         reinterpret_cast<const unsigned char*>(in.constData()),
                         static_cast<int>(in.size())) != 1 ||
        len != in.size())
        cryptoFailure();
}

void TAES_Crypt::EncryptCFB8(const QByteArray& in, QByteArray& out) {
    runCFB8(in, out, true);
}

void TAES_Crypt::DecryptCFB8(const QByteArray& in, QByteArray& out) {
    runCFB8(in, out, false);
}

void TAES_Crypt::Burn() {
    wipe(FKey);
    wipe(FIv);
    FKeyBits = 0;
}

void TAES::Encrypt_AES_256_CFB8(const QByteArray& plainText, const QByteArray& salt,
                                QByteArray& password, const QByteArray& iv) {
    QByteArray key;
    SecretKey(FPassphrase, THashType::SHA256, key, salt);
    Init(key, 256, iv);
    // FKey may still share this buffer, as left() of the full length can return the same data.
    // Wiping detaches `key` first, so FKey stays intact until Burn.
    wipe(key);
    EncryptCFB8(plainText, password);
    Burn();
}

QString TAES::Decrypt_AES_256_CFB8(const QByteArray& salt, const QByteArray& iv,
                                   const QByteArray& pwd, int pwdLen) {
    QByteArray key;
    SecretKey(FPassphrase, THashType::SHA256, key, salt);
    Init(key, 256, iv);
    wipe(key);
    QByteArray clear;
    DecryptCFB8(pwd.left(pwdLen), clear);
    Burn();
    QString result = clearText(clear);
    wipe(clear);
    return result;
}

std::optional<QByteArray> TAES::Encrypt(const QString& plainText) {
    // Trimming serves only this test; a text with outer spaces is encrypted with them.
    if (plainText.trimmed().isEmpty())
        throw TError(QStringLiteral("[AES] Encrypt error! Invalid plain text."));
    QByteArray salt(kSaltLen, '\0');
    QByteArray iv(kIvLen, '\0');
    // A new salt and vector for each call make the same text encrypt differently every time; both
    // travel in front of the cipher text because Decrypt needs them.
    TCryptHelper::RandomizeBytes(salt);
    TCryptHelper::RandomizeBytes(iv);
    QByteArray clear = plainText.toUtf8();
    QByteArray cipher;
    Encrypt_AES_256_CFB8(clear, salt, cipher, iv);
    wipe(clear);
    return QByteArray(salt + iv + cipher);
}

QString TAES::Decrypt(const QByteArray& cryptData) {
    // Exactly 24 bytes pass and decrypt to an empty text; 30 bytes leave 6 of cipher text.
    if (cryptData.size() < kSaltLen + kIvLen)
        throw TError(QStringLiteral("[AES] Decrypt error! Invalid stream."));
    const int len = static_cast<int>(cryptData.size()) - kSaltLen - kIvLen;
    return Decrypt_AES_256_CFB8(cryptData.left(kSaltLen), cryptData.mid(kSaltLen, kIvLen),
                                cryptData.mid(kSaltLen + kIvLen), len);
}

QString TAES::EncryptString(const QString& str) {
    const std::optional<QByteArray> data = Encrypt(str);
    if (!data)
        return {};
    // A two-character ASCII text gives 8 + 16 + 2 = 26 bytes, hence 36 Base64 characters.
    return QString::fromLatin1(data->toBase64());
}

QString TAES::DecryptString(const QString& str) {
    // Without the abort option characters outside the alphabet would be skipped and the remaining
    // bytes decoded as if complete. Outer white space is allowed.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        str.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw TError(QStringLiteral("[AES] Decrypt error! Invalid stream."));
    return Decrypt(decoded.decoded);
}

void TCryptHelper::RandomizeBytes(QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    // Any result but 1 is raised, so the zero-filled buffers of Encrypt are never used as salt or
    // vector.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()),
                   static_cast<int>(bytes.size())) != 1)
        throw TError(QStringLiteral("AES: sorgente casuale non disponibile"));
}
