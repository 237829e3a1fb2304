#pragma once

#include <QByteArray>
#include <QString>

// Authenticity of a downloaded installer: a detached Ed25519 signature (64 bytes, the
// installer's name + ".sig") made with the publisher's private key and checked against its
// public key (PEM, "-----BEGIN PUBLIC KEY-----").
namespace firmainstaller {

// The publisher's public key: the PEM file named by the installation setting
// "Update_PublicKey" when set, otherwise the key compiled into the program. Empty with
// `errore` set when the named file cannot be read.
QByteArray chiavePubblica(QString& errore);

// Whether `firma` is the signature of the file `installer` under `chiavePem`; false with
// `errore` set (in Italian) when it is not, or when the file, the signature or the key
// cannot be used.
bool verifica(const QString& installer, const QByteArray& firma, const QByteArray& chiavePem,
              QString& errore);

// The signature of `dati` with the private key `chiavePrivataPem` (PKCS#8 PEM); empty with
// `errore` set when the key cannot be used. For the signing tool and the tests.
QByteArray firma(const QByteArray& dati, const QByteArray& chiavePrivataPem, QString& errore);

// A new Ed25519 key pair as PEM texts (private PKCS#8, public SubjectPublicKeyInfo); false
// when it could not be made.
bool generaChiavi(QByteArray& privataPem, QByteArray& pubblicaPem);

} // namespace firmainstaller
