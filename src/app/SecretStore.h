// Where the program keeps the secrets of the current user, behind an interface that tests
// replace.

#pragma once

#include <QByteArray>
#include <QString>

// The platform's store for secrets of the current user. The program uses the system
// keychain; tests use an in-memory store.
class TSecretStore {
public:
    enum class Status { Found, NotFound, Unavailable };

    virtual ~TSecretStore() = default;
    // Reads the secret `name` into `value`.
    virtual Status read(const QString& name, QByteArray& value) = 0;
    // Stores `value` under `name`; false when the store cannot be reached.
    virtual bool write(const QString& name, const QByteArray& value) = 0;
};
