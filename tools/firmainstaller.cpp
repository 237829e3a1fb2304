// Signs an installer for the update service (Ed25519, detached):
//   firmainstaller chiavi PRIVATA.pem PUBBLICA.pem            a new key pair
//   firmainstaller firma PRIVATA.pem INSTALLER VERSIONE       writes INSTALLER.sig
// The signature holds for the installer offered as VERSIONE only (the "versione" of the
// server's update reply). The public key goes to the installations (setting
// Update_PublicKey) or into the program.

#include "update/FirmaInstaller.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

bool scrivi(const QString& nome, const QByteArray& dati) {
    QFile f(nome);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dati) != dati.size()) {
        std::fprintf(stderr, "firmainstaller: cannot write %s\n", qPrintable(nome));
        return false;
    }
    return true;
}

bool leggi(const QString& nome, QByteArray& dati) {
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "firmainstaller: cannot read %s\n", qPrintable(nome));
        return false;
    }
    dati = f.readAll();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "chiavi") == 0) {
        QByteArray privata;
        QByteArray pubblica;
        if (!firmainstaller::generaChiavi(privata, pubblica)) {
            std::fprintf(stderr, "firmainstaller: no key pair\n");
            return 1;
        }
        const bool ok = scrivi(QString::fromLocal8Bit(argv[2]), privata) &&
                        QFile::setPermissions(QString::fromLocal8Bit(argv[2]),
                                              QFile::ReadOwner | QFile::WriteOwner) &&
                        scrivi(QString::fromLocal8Bit(argv[3]), pubblica);
        return ok ? 0 : 1;
    }
    if (argc == 5 && std::strcmp(argv[1], "firma") == 0) {
        QByteArray chiave;
        const QString installer = QString::fromLocal8Bit(argv[3]);
        const QString versione = QString::fromLocal8Bit(argv[4]);
        if (!leggi(QString::fromLocal8Bit(argv[2]), chiave))
            return 1;
        if (versione.isEmpty()) {
            std::fprintf(stderr, "firmainstaller: empty version\n");
            return 2;
        }
        QString errore;
        const QByteArray impronta = firmainstaller::impronta(installer, errore);
        const QByteArray sig =
            impronta.isEmpty() ? QByteArray()
                               : firmainstaller::firma(
                                     firmainstaller::messaggio(versione, impronta), chiave, errore);
        if (sig.isEmpty()) {
            std::fprintf(stderr, "firmainstaller: %s\n", qPrintable(errore));
            return 1;
        }
        return scrivi(installer + QStringLiteral(".sig"), sig) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: firmainstaller chiavi PRIVATA.pem PUBBLICA.pem\n"
                         "       firmainstaller firma PRIVATA.pem INSTALLER VERSIONE\n");
    return 2;
}
