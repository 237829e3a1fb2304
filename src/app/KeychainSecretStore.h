// The program's secret store: the system keychain, where the key of the saved passwords
// lives.

#pragma once

#include "app/SecretStore.h"

// Secrets in the system keychain (Secret Service, Credential Manager). Never falls back
// to a plain-text file.
class TKeychainSecretStore final : public TSecretStore {
public:
    explicit TKeychainSecretStore(QString service);
    Status read(const QString& name, QByteArray& value) override;
    bool write(const QString& name, const QByteArray& value) override;

private:
    QString FService;
};
