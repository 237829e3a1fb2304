// The seed read and checked from JSON files, users authenticated by salted hash, and the
// server's state written atomically under <data>/stato.

#include "store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

// Loads JSON seeds into in-memory groups and keeps the server's changing state in files. The
// constructor reads the default group's name, then the common base data, then each folder under
// gruppi, and throws at the first file it cannot use. Afterwards lookups return pointers into the
// loaded groups, while months, closing markers and print-outs go straight to disk and are not
// cached. FMutex is held around each read or write of those state files; path helpers and
// writeAtomically do not lock, so the public method calling them must, and must do so once because
// the mutex is not recursive.
std::runtime_error loadError(const QString& path, const QString& what) {
    return std::runtime_error(QStringLiteral("%1: %2").arg(path, what).toStdString());
}

TJson readJson(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw loadError(path, f.errorString());
    try {
        return TJson::parse(f.readAll().toStdString());
    } catch (const TJson::exception& e) {
        // Rethrown as the same type as a failed open, so callers handle one kind of exception and
        // the text names the file.
        throw loadError(path, QString::fromUtf8(e.what()));
    }
}

// A member that is absent and one that is not a string both give an empty string; callers that
// need a value must test for that themselves.
QString str(const TJson& v, const char* member) {
    const auto it = v.find(member);
    return it != v.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                            : QString();
}

// Strict where str() is lenient: an absent member, 7.5 or the string "7" throws, since codes serve
// as keys for later lookups.
int integer(const TJson& v, const char* member, const QString& path) {
    const auto it = v.find(member);
    if (it == v.end() || !it->is_number_integer())
        throw loadError(path, QStringLiteral("manca il numero intero \"%1\"").arg(member));
    return it->get<int>();
}

bool yes(const TJson& v, const char* member) {
    return str(v, member) == QLatin1String("Y");
}

TJson readList(const QString& path) {
    TJson list = readJson(path);
    if (!list.is_array())
        throw loadError(path, QStringLiteral("è attesa una lista"));
    return list;
}

// Called twice per group's data: first for the common folder, then for the group's own on a copy
// of it. Each of the three files is optional, and one that exists replaces the whole list from
// before; nothing is merged item by item.
void loadBase(const QString& dir, TSrvBaseData& base) {
    const QString types = dir + "/tipologie_causali_presenza.json";
    if (QFileInfo::exists(types))
        base.tipologie = readList(types);
    const QString hours = dir + "/ore_predefinite_presenze.json";
    if (QFileInfo::exists(hours))
        base.orePredefinite = readList(hours);
    const QString contracts = dir + "/contratti.json";
    if (!QFileInfo::exists(contracts))
        return;
    // Reached only when this folder has its own contracts. Without the clear, common contracts
    // whose codes the group does not list would remain.
    base.contratti.clear();
    for (const TJson& c : readList(contracts)) {
        TSrvContract contract;
        contract.codice = integer(c, "CODICE_CONTRATTO", contracts);
        contract.descrizione = str(c, "DESCRIZIONE");
        for (const TJson& k : c.value("causali", TJson::array())) {
            TSrvCausale causale;
            causale.codice = integer(k, "CODICE", contracts);
            causale.descrizione = str(k, "DESCRIZIONE");
            causale.tipo = integer(k, "tipo", contracts);
            causale.generaOreOrd = yes(k, "GENERAOREORD");
            causale.sottraeOreOrd = yes(k, "SOTTRAEOREORD");
            contract.causali.push_back(causale);
        }
        // Keyed by code, so when a file repeats a code the later contract wins.
        base.contratti[contract.codice] = contract;
    }
}

std::vector<TSrvUser> loadUsers(const QString& path) {
    std::vector<TSrvUser> users;
    for (const TJson& u : readList(path)) {
        TSrvUser user;
        user.user = str(u, "user");
        user.nome = str(u, "nome");
        user.salt = QByteArray::fromHex(str(u, "salt").toLatin1());
        user.sha256 = QByteArray::fromHex(str(u, "sha256").toLatin1());
        // A SHA-256 digest is 32 bytes, written as 64 hex digits. authenticate() compares exactly
        // 32 bytes without looking at the size, so this check is what keeps it within the array.
        if (user.user.isEmpty() || user.sha256.size() != 32)
            throw loadError(path, QStringLiteral("utente senza \"user\" o \"sha256\""));
        users.push_back(user);
    }
    return users;
}

std::vector<TSrvCompany> loadCompanies(const QString& path) {
    std::vector<TSrvCompany> companies;
    for (const TJson& a : readList(path)) {
        TSrvCompany c;
        c.codice = integer(a, "CODICE_AZIENDA", path);
        c.ragioneSociale = str(a, "RAGIONE_SOCIALE");
        for (const auto& [name, value] : a.items()) {
            // Members starting with a capital are passed on in extra, except the two that have
            // their own fields. Lower-case ones such as "unita_produttive" are read by name below
            // and stay out. The cast matters because isupper is undefined for negative char
            // values.
            if (!name.empty() && std::isupper(static_cast<unsigned char>(name[0])) &&
                name != "CODICE_AZIENDA" && name != "RAGIONE_SOCIALE")
                c.extra[name] = value;
        }
        for (const TJson& u : a.value("unita_produttive", TJson::array()))
            c.unita.push_back({integer(u, "CODICE_UNITA_PRODUTTIVA", path), str(u, "DESCRIZIONE")});
        c.coDatori = a.value("co_datori", TJson::array());
        // The default of 1 leaves no day before it, so no day of the month is closed.
        c.primoGiornoModificabile = a.value("primo_giorno_modificabile", 1);
        for (const TJson& d : a.value("dipendenti", TJson::array()))
            c.dipendenti.push_back(d);
        companies.push_back(std::move(c));
    }
    return companies;
}

} // namespace

// The pointer refers to an element of the vector, so it holds only while the company stays in
// place and unita is not changed.
const TSrvUnit* TSrvCompany::unit(int code) const {
    for (const TSrvUnit& u : unita)
        if (u.codice == code)
            return &u;
    return nullptr;
}

const TSrvCausale* TSrvContract::causale(int code) const {
    for (const TSrvCausale& c : causali)
        if (c.codice == code)
            return &c;
    return nullptr;
}

const TSrvContract* TSrvBaseData::contract(int code) const {
    const auto it = contratti.find(code);
    return it == contratti.end() ? nullptr : &it->second;
}

QString TSrvBaseData::nomeCampo(int tipo) const {
    // An entry without "codice" counts as code 0. The first match decides, even when its
    // "nomecampo" is missing and the result is empty.
    for (const TJson& t : tipologie)
        if (t.value("codice", 0) == tipo)
            return str(t, "nomecampo");
    return {};
}

const TSrvCompany* TSrvGroup::company(int code) const {
    for (const TSrvCompany& c : aziende)
        if (c.codice == code)
            return &c;
    return nullptr;
}

const TSrvUser* TSrvGroup::authenticate(const QString& user, const QString& password) const {
    for (const TSrvUser& u : users) {
        if (u.user != user)
            continue;
        // The digest is rebuilt with the salt of the user found. CRYPTO_memcmp takes the same time
        // wherever the bytes differ, unlike an ordinary comparison.
        const QByteArray digest = TDataStore::hashPassword(u.salt, password.toUtf8());
        if (CRYPTO_memcmp(digest.constData(), u.sha256.constData(), 32) == 0)
            return &u;
        // The first entry with this name decides; a later duplicate is not tried.
        return nullptr;
    }
    return nullptr;
}

// Company 12, unit 1, May 2024 and tag "n50-seed7" give "12_1_2024-05_n50-seed7.json"; with an
// empty tag the last underscore goes too. Stored months and closing markers share this name and
// differ by folder, so changing the format would detach the state already on disk.
QString TMonthKey::fileName() const {
    return QStringLiteral("%1_%2_%3%4.json")
        .arg(azienda)
        .arg(unita)
        .arg(month.toString("yyyy-MM"), tag.isEmpty() ? QString() : "_" + tag);
}

TDataStore::TDataStore(const QString& dataDir) : FDataDir(QDir(dataDir).absolutePath()) {
    const QString serverFile = FDataDir + "/server.json";
    FDefaultGroup = str(readJson(serverFile), "gruppo_predefinito");

    TSrvBaseData common;
    loadBase(FDataDir + "/comuni", common);

    const QDir groupsDir(FDataDir + "/gruppi");
    const QStringList names = groupsDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (names.isEmpty())
        throw loadError(groupsDir.path(), QStringLiteral("nessun gruppo"));
    for (const QString& name : names) {
        const QString dir = groupsDir.filePath(name);
        TSrvGroup g;
        g.name = name;
        // Each group gets its own copy, so overrides loaded next do not leak into the other
        // groups.
        g.base = common;
        loadBase(dir, g.base);
        g.users = loadUsers(dir + "/utenti.json");
        g.aziende = loadCompanies(dir + "/aziende.json");
        FGroups[name] = std::move(g);
    }
    // Checked after the loop because the groups must be known first; it ensures that
    // defaultGroup() finds one after construction.
    if (!FGroups.count(FDefaultGroup))
        throw loadError(serverFile, QStringLiteral("gruppo predefinito sconosciuto"));
}

const TSrvGroup* TDataStore::group(const QString& name) const {
    const auto it = FGroups.find(name);
    return it == FGroups.end() ? nullptr : &it->second;
}

const TSrvGroup* TDataStore::defaultGroup() const {
    return group(FDefaultGroup);
}

TSrvGroup* TDataStore::mutableGroup(const QString& name) {
    const auto it = FGroups.find(name);
    return it == FGroups.end() ? nullptr : &it->second;
}

QString TDataStore::monthPath(const TMonthKey& key) const {
    return FDataDir + "/stato/" + key.group + "/presenze/" + key.fileName();
}

QString TDataStore::closedPath(const TMonthKey& key) const {
    return FDataDir + "/stato/" + key.group + "/chiusure/" + key.fileName();
}

QString TDataStore::filesDir() const {
    return FDataDir + "/stato/files";
}

std::optional<TJson> TDataStore::storedMonth(const TMonthKey& key) const {
    std::lock_guard lock(FMutex);
    QFile f(monthPath(key));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Parsing with exceptions off turns damaged text into a discarded value, which the caller sees
    // just like a month that was never stored.
    const TJson doc = TJson::parse(f.readAll().toStdString(), nullptr, false);
    if (doc.is_discarded())
        return std::nullopt;
    return doc;
}

namespace {

bool writeAtomically(const QString& path, const QByteArray& content, QString& error) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("impossibile creare la cartella di %1").arg(path);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target at commit. If any step fails,
    // the earlier content stays and the temporary file is dropped.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.commit()) {
        error = f.errorString();
        return false;
    }
    return true;
}

} // namespace

bool TDataStore::storeMonth(const TMonthKey& key, const std::string& json, QString& error) {
    // Converted before locking, to keep the lock short. The text is written as given, without
    // checking that it is JSON.
    const QByteArray text = QByteArray::fromStdString(json);
    std::lock_guard lock(FMutex);
    return writeAtomically(monthPath(key), text, error);
}

bool TDataStore::isClosed(const TMonthKey& key) const {
    std::lock_guard lock(FMutex);
    // The marker's existence alone closes the month; its date and user are not read here.
    return QFileInfo::exists(closedPath(key));
}

bool TDataStore::closeMonth(const TMonthKey& key, const QString& user, QString& error) {
    const TJson marker = {
        {"chiuso_il", QDateTime::currentDateTime().toString(Qt::ISODate).toStdString()},
        {"utente", user.toStdString()}};
    std::lock_guard lock(FMutex);
    return writeAtomically(closedPath(key), QByteArray::fromStdString(marker.dump()), error);
}

std::optional<QString> TDataStore::storeFile(const QString& fileName, const QByteArray& content,
                                             QString& error) {
    // 16 random bytes become 32 hex digits, used as a folder of its own, so print-outs with equal
    // names do not overwrite each other.
    QByteArray token(16, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(token.data()), 16) != 1) {
        error = QStringLiteral("sorgente casuale non disponibile");
        return std::nullopt;
    }
    const QString rel = QString::fromLatin1(token.toHex()) + "/" + fileName;
    std::lock_guard lock(FMutex);
    if (!writeAtomically(filesDir() + "/" + rel, content, error))
        return std::nullopt;
    return rel;
}

std::optional<QByteArray> TDataStore::file(const QString& token, const QString& fileName) const {
    std::lock_guard lock(FMutex);
    QFile f(filesDir() + "/" + token + "/" + fileName);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

// Salt comes first, then password. The seed's digests depend on this order and algorithm; changing
// either would make the stored users fail to log in.
QByteArray TDataStore::hashPassword(const QByteArray& salt, const QByteArray& password) {
    return QCryptographicHash::hash(QByteArray(salt + password), QCryptographicHash::Sha256);
}
