// The saved logins read tolerantly from their JSON object and an attempt merged into it,
// with the password protected when it is to be saved.

#include "app/SavedLogins.h"

#include "app/PasswordVault.h"

namespace {

// Reads and updates login groups, their users and the last attempt inside one JSON object. Groups
// and users are addressed by position among the entries that are objects, so the names, the find
// methods and the entry lookups all count alike through objectIndexes. Reads answer what is
// missing with empty text, a fallback, null or -1, while saveAuth creates what it needs. FData is
// shared with the caller that supplied it, who therefore sees the changes.
const std::string KAuth = "auth";
const std::string KGroup = "group";
const std::string KHost = "host";
const std::string KPort = "port";
const std::string KUsers = "users";
const std::string KUser = "user";
const std::string KPassword = "password";

// A member read as text: strings as they are, numbers in decimal, anything else empty.
QString memberText(const TJson& object, const std::string& member) {
    if (!object.is_object())
        return {};
    const auto it = object.find(member);
    if (it == object.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // A port saved as the number 80 reads as "80"; a fraction, a boolean or null reads as empty.
    if (it->is_number_integer())
        return QString::number(it->get<long long>());
    return {};
}

std::string utf8(const QString& s) {
    return s.toStdString();
}

} // namespace

TSavedLogins::TSavedLogins(std::shared_ptr<TJson> data) : FData(std::move(data)) {
    // Replaces only this object's pointer: the caller's unusable JSON is left as it was, and
    // data() gives the new object.
    if (!FData || !FData->is_object())
        FData = std::make_shared<TJson>(defaults());
}

TJson TSavedLogins::defaults() {
    TJson d = TJson::object();
    d["auth"] = TJson::array();
    d["lastGroup"] = "";
    d["lastHost"] = "localHost";
    d["lastPort"] = "80";
    d["lastUser"] = "";
    return d;
}

// For a list holding an object, a number and another object the result is 0 and 2, so position 1
// means list index 2.
std::vector<std::size_t> TSavedLogins::objectIndexes(const TJson& list) {
    std::vector<std::size_t> out;
    if (list.is_array())
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].is_object())
                out.push_back(i);
    return out;
}

// Null for a negative position or one past the last object entry. The pointer leads into the list
// and does not survive an append to it.
const TJson* TSavedLogins::groupEntry(int group) const {
    const auto it = FData->find(KAuth);
    if (group < 0 || it == FData->end())
        return nullptr;
    const auto idx = objectIndexes(*it);
    return std::size_t(group) < idx.size() ? &(*it)[idx[std::size_t(group)]] : nullptr;
}

TJson* TSavedLogins::groupEntry(int group) {
    // Casting const away is legitimate because FData points to a non-const object.
    return const_cast<TJson*>(std::as_const(*this).groupEntry(group));
}

const TJson* TSavedLogins::usersOf(const TJson& group) {
    const auto it = group.find(KUsers);
    return it != group.end() && it->is_array() ? &*it : nullptr;
}

QStringList TSavedLogins::groupNames() const {
    QStringList out;
    // Stops at the null that follows the last entry. A group without a name still adds an empty
    // text, which keeps the positions aligned with groupEntry.
    for (int i = 0; const TJson* g = groupEntry(i); ++i)
        out.append(memberText(*g, KGroup));
    return out;
}

int TSavedLogins::findGroup(const QString& name) const {
    const QStringList names = groupNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TSavedLogins::groupHost(int group) const {
    const TJson* g = groupEntry(group);
    return g ? memberText(*g, KHost) : QString();
}

QString TSavedLogins::groupPort(int group) const {
    const TJson* g = groupEntry(group);
    return g ? memberText(*g, KPort) : QString();
}

QStringList TSavedLogins::userNames(int group) const {
    QStringList out;
    const TJson* g = groupEntry(group);
    const TJson* users = g ? usersOf(*g) : nullptr;
    // A missing group or user list gives no names, and findUser then returns -1.
    if (users)
        for (std::size_t i : objectIndexes(*users))
            out.append(memberText((*users)[i], KUser));
    return out;
}

int TSavedLogins::findUser(int group, const QString& name) const {
    const QStringList names = userNames(group);
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TSavedLogins::storedPassword(int group, int user) const {
    const TJson* g = groupEntry(group);
    const TJson* users = g ? usersOf(*g) : nullptr;
    if (!users || user < 0)
        return {};
    const auto idx = objectIndexes(*users);
    return std::size_t(user) < idx.size() ? memberText((*users)[idx[std::size_t(user)]], KPassword)
                                          : QString();
}

QString TSavedLogins::text(const char* member, const char* fallback) const {
    const auto it = FData->find(member);
    // The fallback stands in for a missing member or one of another type; an empty string that was
    // saved is returned as it is.
    if (it == FData->end() || !(it->is_string() || it->is_number_integer()))
        return QString::fromLatin1(fallback);
    return memberText(*FData, member);
}

QString TSavedLogins::lastGroup() const {
    return text("lastGroup", "");
}
QString TSavedLogins::lastHost() const {
    return text("lastHost", "localHost");
}
QString TSavedLogins::lastPort() const {
    return text("lastPort", "80");
}
QString TSavedLogins::lastUser() const {
    return text("lastUser", "");
}

TSavedLogins::PasswordSave TSavedLogins::saveAuth(const Attempt& a, TPasswordVault& vault) {
    // The operator creates a missing member as null, which the next check turns into an array.
    TJson& auth = (*FData)[KAuth];
    if (!auth.is_array())
        auth = TJson::array();

    // Whether an entry exists is decided by exact name; which one is updated, ignoring case.
    if (!groupNames().contains(a.group)) {
        // With "Sede" saved and "SEDE" typed, a second entry is appended, but findGroup below
        // still picks the first one, "Sede", for the update.
        TJson entry = TJson::object();
        entry[KGroup] = utf8(a.group);
        entry[KHost] = utf8(a.host);
        entry[KPort] = utf8(a.port);
        entry[KUsers] = TJson::array();
        auth.push_back(std::move(entry));
    }
    // Looked up only after the append, which may move the entries and invalidate earlier
    // references. An entry is sure to be found, since the step above added any missing name.
    const int gi = findGroup(a.group);
    TJson& g = *groupEntry(gi);
    // A blank user adds no entry and saves no password, but the group's host and port and the last
    // attempt are still updated.
    const bool userGiven = !a.user.trimmed().isEmpty();
    if (userGiven && !userNames(gi).contains(a.user)) {
        TJson& users = g[KUsers];
        if (!users.is_array())
            users = TJson::array();
        TJson entry = TJson::object();
        entry[KUser] = utf8(a.user);
        entry[KPassword] = "";
        users.push_back(std::move(entry));
    }

    PasswordSave outcome = PasswordSave::NotAsked;
    if (userGiven && a.savePassword) {
        // Cannot be -1, because the user was found or added just above. The position is then
        // turned into a list index, as other values may lie between the objects.
        const int ui = findUser(gi, a.user);
        TJson& users = g[KUsers];
        TJson& u = users[objectIndexes(users)[std::size_t(ui)]];
        // An empty password needs no key: it clears the stored one and counts as saved even when
        // the secret store is out of reach.
        if (a.password.isEmpty()) {
            u[KPassword] = "";
            outcome = PasswordSave::Saved;
        } else if (const auto sealed = vault.protect(a.password)) {
            u[KPassword] = utf8(*sealed);
            outcome = PasswordSave::Saved;
        } else {
            // Never in clear: without the secret store nothing is kept, not even an old
            // clear value.
            if (!TPasswordVault::isProtected(memberText(u, KPassword)))
                u[KPassword] = "";
            outcome = PasswordSave::StoreUnavailable;
        }
    }

    // Done for groups that already existed too, so the latest host and port replace the saved
    // ones.
    g[KHost] = utf8(a.host);
    g[KPort] = utf8(a.port);
    (*FData)["lastGroup"] = utf8(a.group);
    (*FData)["lastHost"] = utf8(a.host);
    (*FData)["lastPort"] = utf8(a.port);
    (*FData)["lastUser"] = utf8(a.user);
    return outcome;
}
