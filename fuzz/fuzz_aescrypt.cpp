// Encrypted fields: any text decodes to a clear text or to the decrypt error, and what is
// encrypted decrypts back.
#include "update/AEScrypt.h"
#include "JSON/errors.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TAES aes(QByteArrayLiteral("passphrase di prova"));

    // As the update reply carries it: Base64 text.
    try {
        (void)aes.DecryptString(QString::fromUtf8(bytes));
    } catch (const TError&) {
    }
    // Already decoded: salt, initialisation vector and cipher text.
    try {
        (void)aes.Decrypt(bytes);
    } catch (const TError&) {
    }

    // Round trip of a clear text.
    const QString clear = QString::fromUtf8(bytes);
    if (!clear.trimmed().isEmpty()) {
        QString sealed;
        try {
            sealed = aes.EncryptString(clear);
        } catch (const TError&) {
            return 0;
        }
        if (aes.DecryptString(sealed) != clear)
            std::abort();
    }
    return 0;
}
