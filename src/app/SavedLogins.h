// The saved logins as the login dialog reads and updates them: groups, their hosts and
// users, the last attempt.

#pragma once

#include "JSON/jsonconst.h"

#include <QString>
#include <QStringList>
#include <memory>

class TPasswordVault;

// The saved logins object: every group and user ever used, with the last attempt.
// Reads tolerate missing members and other types; writes restore the expected shape.
class TSavedLogins {
public:
    // What a login attempt holds, as typed.
    struct Attempt {
        QString group;
        QString host;
        QString port;
        QString user;
        QString password;
        bool savePassword = false;
    };
    // The outcome of saving a password.
    enum class PasswordSave { NotAsked, Saved, StoreUnavailable };

    explicit TSavedLogins(std::shared_ptr<TJson> data);

    // The content when nothing was saved yet.
    static TJson defaults();
    std::shared_ptr<TJson> data() const { return FData; }

    QStringList groupNames() const;
    // Position in groupNames of the first group equal to `name` ignoring case; -1 if none.
    int findGroup(const QString& name) const;
    QString groupHost(int group) const;
    QString groupPort(int group) const;
    QStringList userNames(int group) const;
    int findUser(int group, const QString& name) const;
    // The stored "password" value of a user, as saved (possibly protected).
    QString storedPassword(int group, int user) const;

    QString lastGroup() const;
    QString lastHost() const;
    QString lastPort() const;
    QString lastUser() const;

    // Merges the attempt: new group and user entries by exact name, the password when
    // asked (protected; never in clear), host and port of the group, the last… members.
    PasswordSave saveAuth(const Attempt& attempt, TPasswordVault& vault);

private:
    // Entries of a list that are objects, as indexes into the list.
    static std::vector<std::size_t> objectIndexes(const TJson& list);
    const TJson* groupEntry(int group) const;
    TJson* groupEntry(int group);
    static const TJson* usersOf(const TJson& group);
    QString text(const char* member, const char* fallback) const;

    std::shared_ptr<TJson> FData;
};
