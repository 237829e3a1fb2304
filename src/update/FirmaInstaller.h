// The signature check of a downloaded installer, so that only the publisher's installers of
// the version offered are started; also the signing used by tools/firmainstaller.

#pragma once

#include <QByteArray>
#include <QString>

// Authenticity of a downloaded installer: a detached Ed25519 signature (64 bytes, the
// installer's name + ".sig") made with the publisher's private key and checked against its
// public key (PEM, "-----BEGIN PUBLIC KEY-----"). What is signed binds the file to the
// version it is offered as, so that a release signed for one version is refused when it is
// offered as another (an older installer served again):
//   "KRV58 Presenze installer\n" version "\n" SHA-256 of the file (64 lower-case hex) "\n"
namespace firmainstaller {

// The bytes signed for an installer of version `versione` whose SHA-256 digest is
// `impronta` (32 bytes).
QByteArray messaggio(const QString& versione, const QByteArray& impronta);

// The SHA-256 digest of the file `nome`, read in pieces; empty with `errore` set (in
// Italian) when it cannot be read.
QByteArray impronta(const QString& nome, QString& errore);

// The publisher's public key: the PEM file named by the installation setting
// "Update_PublicKey" when set, otherwise the key compiled into the program. Empty with
// `errore` set when the named file cannot be read.
QByteArray chiavePubblica(QString& errore);

// Whether `firma` is the signature of the file `installer` as version `versione` under
// `chiavePem`; false with `errore` set (in Italian) when it is not, or when the file, the
// signature or the key cannot be used.
bool verifica(const QString& installer, const QString& versione, const QByteArray& firma,
              const QByteArray& chiavePem, QString& errore);

// The signature of `dati` (a messaggio()) with the private key `chiavePrivataPem` (PKCS#8
// PEM); empty with `errore` set when the key cannot be used. For the signing tool and the
// tests.
QByteArray firma(const QByteArray& dati, const QByteArray& chiavePrivataPem, QString& errore);

// A new Ed25519 key pair as PEM texts (private PKCS#8, public SubjectPublicKeyInfo); false
// when it could not be made.
bool generaChiavi(QByteArray& privataPem, QByteArray& pubblicaPem);

} // namespace firmainstaller
