// The cipher of the encrypted fields of the update offer, and the system's random bytes.

#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// AES string cipher of the encrypted fields. An encrypted text is the Base64 of
// salt (8 bytes) + initialisation vector (16 bytes) + cipher text (AES-256-CFB8 of the
// clear text's UTF-8 bytes, no padding; data that are not UTF-8 decrypt one character
// per byte). The key is SHA-256(salt + passphrase).
// There is no integrity check: a wrong passphrase gives wrong text, not an error.

enum class THashType { SHA256 };

// The AES block cipher with its identity and key handling.
class TAES_Crypt {
public:
    // `passphrase` is the installation's shared secret; it is never shown or logged.
    explicit TAES_Crypt(const QByteArray& passphrase);
    virtual ~TAES_Crypt();
    TAES_Crypt(const TAES_Crypt&) = delete;
    TAES_Crypt& operator=(const TAES_Crypt&) = delete;

    virtual int GetID() const { return 31; }
    virtual QString GetAlgorithm() const { return QStringLiteral("AES"); }
    virtual int GetMaxKeySize() const { return 256; }
    // Prepares the cipher for the first `size` bits of `key` (128, 192 or 256, else
    // TError "AES: Invalid key size") and the 16-byte `initVector`.
    virtual void Init(const QByteArray& key, int size, const QByteArray& initVector);

    // Writes into `key` the digest of the 8 bytes of `salt` followed by `passphrase`.
    static void SecretKey(const QByteArray& passphrase, THashType hashType, QByteArray& key,
                          const QByteArray& salt);

protected:
    QByteArray FPassphrase;

    // CFB8 over `in` with the state set by Init; `out` gets as many bytes as `in`.
    void EncryptCFB8(const QByteArray& in, QByteArray& out);
    void DecryptCFB8(const QByteArray& in, QByteArray& out);
    // Wipes key and feedback register.
    void Burn();

private:
    QByteArray FKey;
    QByteArray FIv;
    int FKeyBits = 0;

    void runCFB8(const QByteArray& in, QByteArray& out, bool encrypt);
};

class TAES : public TAES_Crypt {
public:
    using TAES_Crypt::TAES_Crypt;

    // Base64 text of Encrypt(str). TError "[AES] Encrypt error! Invalid plain text." for
    // an empty or blank text.
    virtual QString EncryptString(const QString& str);
    // The clear text of an encrypted field. TError "[AES] Decrypt error! Invalid stream."
    // when the decoded data cannot hold salt and initialisation vector.
    virtual QString DecryptString(const QString& str);

    // Salt, initialisation vector and cipher text; none when they could not be put together.
    std::optional<QByteArray> Encrypt(const QString& plainText);
    QString Decrypt(const QByteArray& cryptData);

    void Encrypt_AES_256_CFB8(const QByteArray& plainText, const QByteArray& salt,
                              QByteArray& password, const QByteArray& iv);
    QString Decrypt_AES_256_CFB8(const QByteArray& salt, const QByteArray& iv,
                                 const QByteArray& pwd, int pwdLen);
};

class TCryptHelper {
public:
    // Fills `bytes` with bytes from the system's cryptographically secure source.
    static void RandomizeBytes(QByteArray& bytes);
};
