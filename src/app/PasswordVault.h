// Saved passwords kept encrypted under a per-user key in the secret store, never in clear
// in the saved logins.

#pragma once

#include "app/SecretStore.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Protects saved passwords with AES-256-GCM under one random key per user, kept in the
// secret store. A protected value starts with Prefix; any other value is clear text.
class TPasswordVault {
public:
    static constexpr const char* Prefix = "qvaes1:";

    explicit TPasswordVault(TSecretStore& store);

    static bool isProtected(const QString& stored);
    // The password held by a saved value: clear text as it is, a protected value
    // decrypted (empty when it cannot be: no store, another key, damaged value).
    QString reveal(const QString& stored);
    // The protected form of `password`; none when the secret store cannot be reached.
    std::optional<QString> protect(const QString& password);

private:
    // The user's key, created at first need; none when the store cannot be reached.
    std::optional<QByteArray> key(bool create);

    TSecretStore& FStore;
    std::optional<QByteArray> FKey;
};
