// Ed25519 keys read from PEM and made, the signed message built from the version and the
// file's SHA-256, and signatures made and checked through OpenSSL.

#include "update/FirmaInstaller.h"

#include "JSON/installation.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace firmainstaller {

namespace {

// The publisher's public key, compiled in; an installation may name another one.
constexpr char kChiavePubblicaEditore[] =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAzMgCEWj1OKWlrGVrICG3I5quX0ZK0RoJi797EvWoG0Q=\n"
    "-----END PUBLIC KEY-----\n";

// An Ed25519 signature has this fixed length: verifica refuses any other, and firma sizes its
// buffer with it.
constexpr int kLunghezzaFirma = 64;

struct TLiberaChiave {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct TLiberaBio {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct TLiberaContesto {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using TChiave = std::unique_ptr<EVP_PKEY, TLiberaChiave>;

// Gives null both for a PEM that cannot be parsed and for a key of another type, so callers test
// one case. The BIO reads straight from the memory of `pem`, which has to outlive it.
TChiave leggiChiave(const QByteArray& pem, bool privata) {
    const std::unique_ptr<BIO, TLiberaBio> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return nullptr;
    TChiave chiave(privata ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                           : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // An RSA or EC key also parses from PEM; it is dropped here because the signing and checking
    // calls below pass no digest, as Ed25519 requires.
    if (chiave && EVP_PKEY_get_id(chiave.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return chiave;
}

} // namespace

// Signer and checker both depend on these exact bytes: changing a word, the order or a line end
// invalidates the signatures already made. For version "1.2" the message is 25 + 4 + 65 = 94
// bytes.
QByteArray messaggio(const QString& versione, const QByteArray& impronta) {
    return QByteArrayLiteral("KRV58 Presenze installer\n") + versione.toUtf8() + '\n' +
           impronta.toHex() + '\n';
}

QByteArray impronta(const QString& nome, QString& errore) {
    QFile f(nome);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the device to its end and reports a failed read, so a partial digest is not
    // returned.
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f)) {
        errore = QStringLiteral("file non leggibile: %1").arg(nome);
        return {};
    }
    // An empty file still has a 32-byte digest, so an empty result can only mean failure.
    return hash.result();
}

QByteArray chiavePubblica(QString& errore) {
    const QString file = InstallationSetting(QStringLiteral("Update_PublicKey"));
    if (file.isEmpty())
        return QByteArray(kChiavePubblicaEditore);
    QFile f(file);
    // A named file that cannot be read is an error and does not fall back to the compiled-in key,
    // which would silently replace the installation's choice.
    if (!f.open(QIODevice::ReadOnly)) {
        errore = QStringLiteral("Chiave pubblica degli aggiornamenti non leggibile: %1").arg(file);
        return {};
    }
    // The content is not examined here; a text that is no Ed25519 key is refused by leggiChiave
    // when verifica uses it.
    return f.readAll();
}

bool verifica(const QString& installer, const QString& versione, const QByteArray& firma,
              const QByteArray& chiavePem, QString& errore) {
    // Key and signature length are checked before the file is hashed, so the long read happens
    // only when a check is possible. On success `errore` is left untouched.
    const TChiave chiave = leggiChiave(chiavePem, false);
    if (!chiave) {
        errore = QStringLiteral("manca la chiave pubblica Ed25519 dell'editore");
        return false;
    }
    if (firma.size() != kLunghezzaFirma) {
        errore = firma.isEmpty() ? QStringLiteral("l'installazione non è firmata")
                                 : QStringLiteral("la firma non è valida");
        return false;
    }
    // impronta has already set `errore` when the digest is empty.
    const QByteArray digest = impronta(installer, errore);
    if (digest.isEmpty())
        return false;
    const QByteArray dati = messaggio(versione, digest);
    const std::unique_ptr<EVP_MD_CTX, TLiberaContesto> ctx(EVP_MD_CTX_new());
    // Ed25519 hashes internally: the digest argument stays null and the whole message goes in one
    // call. The comparison with 1 matters, since a mismatch gives 0 and other failures may give a
    // negative value, which would count as true.
    const bool ok =
        ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, chiave.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(firma.constData()),
                         std::size_t(firma.size()),
                         reinterpret_cast<const unsigned char*>(dati.constData()),
                         std::size_t(dati.size())) == 1;
    if (!ok)
        errore = QStringLiteral("la firma non corrisponde al file della versione %1").arg(versione);
    return ok;
}

QByteArray firma(const QByteArray& dati, const QByteArray& chiavePrivataPem, QString& errore) {
    const TChiave chiave = leggiChiave(chiavePrivataPem, true);
    if (!chiave) {
        errore = QStringLiteral("chiave privata Ed25519 non valida");
        return {};
    }
    const std::unique_ptr<EVP_MD_CTX, TLiberaContesto> ctx(EVP_MD_CTX_new());
    QByteArray out(kLunghezzaFirma, '\0');
    // On entry `n` is the room in the buffer, on return the bytes written; the resize below
    // follows it.
    std::size_t n = std::size_t(out.size());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, chiave.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                       reinterpret_cast<const unsigned char*>(dati.constData()),
                       std::size_t(dati.size())) != 1) {
        errore = QStringLiteral("firma non riuscita");
        return {};
    }
    out.resize(qsizetype(n));
    return out;
}

// The private text is written first, so after a false result `privataPem` may already be filled;
// use the pair only on true.
bool generaChiavi(QByteArray& privataPem, QByteArray& pubblicaPem) {
    const TChiave chiave(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!chiave)
        return false;
    auto scrivi = [&chiave](QByteArray& out, bool privata) {
        const std::unique_ptr<BIO, TLiberaBio> bio(BIO_new(BIO_s_mem()));
        // No cipher or passphrase is given, so the private PEM comes out unencrypted and its
        // keeping is up to the caller.
        if (!bio || (privata ? PEM_write_bio_PrivateKey(bio.get(), chiave.get(), nullptr, nullptr,
                                                        0, nullptr, nullptr)
                             : PEM_write_bio_PUBKEY(bio.get(), chiave.get())) != 1)
            return false;
        char* dati = nullptr;
        // The pointer refers to memory owned by the BIO, so the bytes are copied before the BIO is
        // freed on return.
        const long n = BIO_get_mem_data(bio.get(), &dati);
        out = QByteArray(dati, qsizetype(n));
        return true;
    };
    return scrivi(privataPem, true) && scrivi(pubblicaPem, false);
}

} // namespace firmainstaller
