// presenze-devserver: the payroll office's web service for the demo, the tests and the
// benchmarks.

#include "contract.h"
#include "store.h"
#include "synthetic.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <httplib.h>
#include <openssl/rand.h>

#include <cstdio>
#include <memory>
#include <set>

namespace {

// Callers write "return fail(...)" from main, so locals are still destroyed on the way out. The
// exit status 2 marks a start-up that was refused, apart from the 0 or 1 that main returns once
// the server has run.
int fail(const QString& text) {
    std::fprintf(stderr, "presenze-devserver: %s\n", text.toUtf8().constData());
    return 2;
}

} // namespace

// Runs in a fixed order: parse the options, load the store, add generated companies to it, check
// the simulated network and the offer, build the server, install the contract on it, bind, then
// serve until stopped. Each bad value ends the run before the socket is opened. The flag `ok` is
// shared by the numeric conversions, so it has to be tested before the next one overwrites it.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("presenze-devserver");
    // One line per event, also when stdout is a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    QCommandLineParser cli;
    cli.setApplicationDescription("Servizio web delle presenze per la demo e i test.");
    cli.addHelpOption();
    // An option with a default returns it from value() while isSet() stays false, so value() suits
    // settings like this one and isSet() suits those that switch a feature on.
    const QCommandLineOption optBind("bind", "Address to listen on (default 127.0.0.1).", "addr",
                                     "127.0.0.1");
    const QCommandLineOption optPort("port", "TCP port; 0 picks a free one (default 8080).", "port",
                                     "8080");
    const QCommandLineOption optData("data", "Folder of the seed data (default ./data).", "dir",
                                     "data");
    const QCommandLineOption optCert("tls-cert", "PEM certificate: serve HTTPS.", "file");
    const QCommandLineOption optKey("tls-key", "PEM private key of --tls-cert.", "file");
    const QCommandLineOption optRedirect(
        "redirect-to", "Answer every request with a redirect to the same path on this base URL.",
        "url");
    const QCommandLineOption optSynthetic(
        "synthetic-company", "Add company 900 with N generated employees to the default group.",
        "N");
    const QCommandLineOption optOffice(
        "synthetic-office",
        "Add N companies (codes from 2001) with one productive unit each to the default group.",
        "N");
    const QCommandLineOption optOfficeEmployees(
        "office-employees", "Employees of each company of --synthetic-office (default 5).", "N",
        "5");
    const QCommandLineOption optLatency("latency", "Wait MS milliseconds before every answer.",
                                        "MS", "0");
    const QCommandLineOption optBandwidth(
        "bandwidth", "Send and receive bodies at KB kilobytes per second (0: no limit).", "KB",
        "0");
    const QCommandLineOption optSeed("seed", "Seed of the synthetic company (default 1).", "n",
                                     "1");
    const QCommandLineOption optOffer("update-offer",
                                      "Offer this version to clients with an older one.", "ver");
    const QCommandLineOption optUrl("update-url", "FTP URL of the offered installer.", "url");
    const QCommandLineOption optUser("update-username", "FTP user name of the offer.", "name");
    const QCommandLineOption optPwd("update-password", "FTP password of the offer.", "pwd");
    const QCommandLineOption optPass(
        "update-passphrase",
        "Passphrase that encrypts the offer's credentials (else $PRESENZE_UPDATE_PASSPHRASE).",
        "text");
    // With no value name this is a plain flag: its presence alone turns the entity tags off.
    const QCommandLineOption optNoEtag(
        "no-etag", "Send no ETag with a month and ignore If-Match on its PUT (a server without "
                   "conditional saves).");
    const QCommandLineOption optRifiuta(
        "rifiuta-chiusura",
        "Refuse the close of work of company N (500 with the reason); may be repeated.", "N");
    const QCommandLineOption optHash(
        "hash-password", "Print a user entry for utenti.json with this password.", "pwd");
    cli.addOptions({optBind,      optPort,      optData,
                    optCert,      optKey,       optRedirect,
                    optSynthetic, optOffice,    optOfficeEmployees,
                    optLatency,   optBandwidth, optSeed,
                    optOffer,     optUrl,       optUser,
                    optPwd,       optPass,      optNoEtag,
                    optRifiuta,   optHash});
    // Prints the help or a parse error and exits by itself, so the code below sees only options
    // that were declared above.
    cli.process(app);

    // Handled before the store is loaded, so an entry can be made without any data folder.
    if (cli.isSet(optHash)) {
        QByteArray salt(16, '\0');
        RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), 16);
        const QByteArray digest = TDataStore::hashPassword(salt, cli.value(optHash).toUtf8());
        // The 16 salt bytes print as 32 hex digits. "user" and "nome" come out empty, to be filled
        // in by hand.
        std::printf("{\"user\": \"\", \"nome\": \"\", \"salt\": \"%s\", \"sha256\": \"%s\"}\n",
                    salt.toHex().constData(), digest.toHex().constData());
        return 0;
    }

    bool ok = false;
    // A text that is no number converts to 0, which is also the valid request for a free port;
    // only `ok` tells "abc" from "0".
    const int port = cli.value(optPort).toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return fail("--port: numero di porta non valido");

    // Declared outside the try block because the contract object and the generated companies below
    // use it until main ends.
    std::unique_ptr<TDataStore> store;
    try {
        store = std::make_unique<TDataStore>(cli.value(optData));
    } catch (const std::exception& e) {
        return fail(QStringLiteral("dati non caricati: %1").arg(QString::fromUtf8(e.what())));
    }

    // Checked even when no synthetic option is given, so a malformed seed always stops the start.
    const uint seed = cli.value(optSeed).toUInt(&ok);
    if (!ok)
        return fail("--seed: numero non valido");
    // The contract with the most causali, for generated employees.
    const auto contratto = [&]() -> const TSrvContract* {
        // Points into the store's own map, not at a copy. The strict comparison keeps the first of
        // equals: with 12, 30 and 30 causali the second contract wins. A largest count below 10,
        // or no contract at all, gives null, which both callers turn into an error.
        const TSrvContract* ccnl = nullptr;
        for (const auto& [code, c] : store->defaultGroup()->base.contratti)
            if (!ccnl || c.causali.size() > ccnl->causali.size())
                ccnl = &c;
        return ccnl && ccnl->causali.size() >= 10 ? ccnl : nullptr;
    };
    if (cli.isSet(optSynthetic)) {
        const int n = cli.value(optSynthetic).toInt(&ok);
        if (!ok || n < 1)
            return fail("--synthetic-company: numero di dipendenti non valido");
        const TSrvContract* ccnl = contratto();
        if (!ccnl)
            return fail("--synthetic-company: serve un contratto con almeno 10 causali");
        QElapsedTimer t;
        t.start();
        // The group is changed in memory before the server object exists, so no request can be
        // reading it meanwhile.
        TSrvGroup* g = store->mutableGroup(store->defaultGroup()->name);
        g->aziende.push_back(syntheticCompany(900, n, seed, *ccnl));
        std::printf("synthetic company 900: %d employees generated in %lld ms\n", n,
                    static_cast<long long>(t.elapsed()));
    }
    if (cli.isSet(optOffice)) {
        const int n = cli.value(optOffice).toInt(&ok);
        if (!ok || n < 1 || n > 5000)
            return fail("--synthetic-office: numero di aziende non valido (da 1 a 5000)");
        const TSrvContract* ccnl = contratto();
        if (!ccnl)
            return fail("--synthetic-office: serve un contratto con almeno 10 causali");
        TSrvGroup* g = store->mutableGroup(store->defaultGroup()->name);
        // Validated only inside this branch: without --synthetic-office the option has no effect,
        // even with a bad value.
        const int dipendenti = cli.value(optOfficeEmployees).toInt(&ok);
        if (!ok || dipendenti < 1 || dipendenti > 5000)
            return fail("--office-employees: numero di dipendenti non valido (da 1 a 5000)");
        // The returned list lives for the whole loop, and nothing else uses it, so its companies
        // can be moved into the group instead of copied.
        for (TSrvCompany& c : syntheticOffice(n, dipendenti, 2001, seed, *ccnl))
            g->aziende.push_back(std::move(c));
        std::printf("synthetic office: %d companies\n", n);
    }
    const int latency = cli.value(optLatency).toInt(&ok);
    if (!ok || latency < 0 || latency > 60000)
        return fail("--latency: millisecondi non validi (da 0 a 60000)");
    // Held in 64 bits because it is later multiplied by 1024: the maximum of 10000000 KB becomes
    // 10240000000 bytes, beyond a 32-bit int.
    const qint64 bandwidth = cli.value(optBandwidth).toLongLong(&ok);
    if (!ok || bandwidth < 0 || bandwidth > 10000000)
        return fail("--bandwidth: KB al secondo non validi");

    // Left with an empty `versione`, which means no offer, unless --update-offer is given; the
    // other update options are then ignored.
    TUpdateOffer offer;
    if (cli.isSet(optOffer)) {
        offer.versione = cli.value(optOffer);
        offer.url = cli.value(optUrl);
        offer.username = cli.value(optUser);
        offer.password = cli.value(optPwd);
        // The command line wins whenever the option is present, even with an empty value: that is
        // refused below rather than replaced by the environment variable.
        offer.passphrase = cli.isSet(optPass) ? cli.value(optPass).toUtf8()
                                              : qgetenv("PRESENZE_UPDATE_PASSPHRASE");
        // Trimming serves the test only: blank credentials are refused, while accepted ones keep
        // their surrounding spaces.
        if (offer.url.isEmpty() || offer.username.trimmed().isEmpty() ||
            offer.password.trimmed().isEmpty())
            return fail("--update-offer richiede --update-url, --update-username e "
                        "--update-password");
        if (offer.passphrase.isEmpty())
            return fail("--update-offer richiede la passphrase (--update-passphrase o "
                        "PRESENZE_UPDATE_PASSPHRASE)");
    }

    // Either option alone selects HTTPS, so giving just one of the pair ends in the error below
    // instead of a server that silently speaks plain HTTP.
    const bool tls = cli.isSet(optCert) || cli.isSet(optKey);
    std::unique_ptr<httplib::Server> srv;
    if (tls) {
        // Named variables keep the path bytes alive while the constructor reads them through
        // constData().
        const QByteArray cert = cli.value(optCert).toLocal8Bit();
        const QByteArray key = cli.value(optKey).toLocal8Bit();
        srv = std::make_unique<httplib::SSLServer>(cert.constData(), key.constData());
        if (!srv->is_valid())
            return fail("certificato o chiave TLS non validi");
    } else {
        srv = std::make_unique<httplib::Server>();
    }

    // Every request component of a client keeps its own connection alive: enough
    // workers that idle kept-alive connections never starve new ones.
    srv->new_task_queue = [] { return new httplib::ThreadPool(64); };
    // A client's kept connection serves all its requests, not cpp-httplib's default five.
    srv->set_keep_alive_max_count(100000);
    // Headers and body go out as written: no answer waits for the client's delayed ACK.
    srv->set_tcp_nodelay(true);

    // Keeps a reference to the store, so the store must outlive it. The bandwidth goes from
    // kilobytes to bytes per second: 100 becomes 102400.
    TContractServer contract(*store, offer, tls, !cli.isSet(optNoEtag),
                             TReteSimulata(latency, bandwidth * 1024));
    std::set<int> rifiutate;
    // Goes through each occurrence of the option; the set drops repeated codes.
    for (const QString& v : cli.values(optRifiuta)) {
        const int codice = v.toInt(&ok);
        if (!ok || codice < 1)
            return fail("--rifiuta-chiusura: codice azienda non valido");
        rifiutate.insert(codice);
    }
    // The setter takes no lock, so it must run before the server starts to answer.
    contract.setChiusureRifiutate(std::move(rifiutate));
    contract.install(*srv, cli.value(optRedirect));

    const std::string bind = cli.value(optBind).toStdString();
    // Becomes the real port when 0 was asked for, or -1 when binding fails, so one test covers
    // both ways of binding.
    int bound = port;
    if (port == 0)
        bound = srv->bind_to_any_port(bind);
    else if (!srv->bind_to_port(bind, port))
        bound = -1;
    if (bound <= 0)
        return fail(QStringLiteral("impossibile ascoltare su %1:%2")
                        .arg(QString::fromStdString(bind))
                        .arg(port));

    // Printed once the socket is bound, with the port actually obtained, so whoever started the
    // program with --port 0 can read it here.
    std::printf("listening on %s:%d\n", bind.c_str(), bound);
    // Blocks while serving, which keeps the store, the contract and the server alive for the
    // requests in progress.
    return srv->listen_after_bind() ? 0 : 1;
}
