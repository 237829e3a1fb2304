#include "presenze/model/statisalvati.h"

#include "presenze/model/presenzedoc.h"
#include "JSON/LocalOptionU.h"
#include "JSON/errors.h"
#include "JSON/jsonutils.h"
#include "JSON/letturafile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cmath>
#include <new>

namespace statisalvati {
namespace {

const QString kPrefisso = QStringLiteral("K58Pres");
const QString kEstensione = QStringLiteral(".~json");
// Restore points of one month made in one second that get a name of their own.
constexpr int kMaxStessoSecondo = 1000;

// A code of the document as text, safe in a file name and in a name filter.
QString codice(const TJson& doc, std::string_view chiave) {
    const auto it = doc.find(std::string(chiave));
    if (it == doc.end() || it->is_null())
        return {};
    QString testo = it->is_string() ? QString::fromStdString(it->get<std::string>())
                                    : QString::fromStdString(it->dump());
    for (QChar& c : testo) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return testo;
}

// "K58Pres_az<company>_up<unit>_dal<yyyymmdd>_al<yyyymmdd>"; empty without those members.
QString radicePuntoRipristino(const TJson& doc) {
    if (!IsValidJSON(doc))
        return {};
    const auto periodo = periodoModificabile(doc);
    if (!periodo)
        return {};
    const QString giorno = QStringLiteral("yyyyMMdd");
    return kPrefisso + QStringLiteral("_az%1_up%2_dal%3_al%4")
                           .arg(codice(doc, K_CodiceAzienda), codice(doc, K_CodiceUnitaProduttiva),
                                periodo->dal.toString(giorno), periodo->al.toString(giorno));
}

} // namespace

QString nomeFileStato(const QDateTime& momento, int successivo) {
    const double n = std::round(QDateTimeToDateTime(momento) * 100000.0) + successivo;
    return kPrefisso + QLatin1Char('_') + QString::number(n, 'f', 0) + kEstensione;
}

bool isNomeFileStato(const QString& nome) {
    static const QRegularExpression re(QStringLiteral("^K58Pres_[0-9]+\\.~json$"));
    return re.match(nome).hasMatch();
}

QString nomePuntoRipristino(const TJson& doc, const QDateTime& momento) {
    const QString radice = radicePuntoRipristino(doc);
    if (radice.isEmpty())
        return {};
    return radice + QLatin1Char('_') + momento.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           kEstensione;
}

QStringList puntiDiRipristino(const QString& cartella, const TJson& doc) {
    const QString radice = radicePuntoRipristino(doc);
    if (radice.isEmpty())
        return {};
    const QDir dir(cartella);
    QStringList punti;
    for (const QString& nome : dir.entryList({radice + QLatin1Char('*') + kEstensione},
                                             QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        punti << dir.filePath(nome);
    return punti;
}

std::vector<TPuntoDelMese> puntiDelMese(const QString& cartella, const QDate& mese) {
    static const QRegularExpression re(
        QStringLiteral("^K58Pres_az(-?[0-9]{1,9})_up(-?[0-9]{0,9})_dal[0-9]{8}_al[0-9]{8}_"
                       "[0-9]{8}_[0-9]{6}(_[0-9]+)?\\.~json$"));
    std::vector<TPuntoDelMese> punti;
    const QString filtro = kPrefisso + QStringLiteral("_az*_dal") +
                           mese.toString(QStringLiteral("yyyyMM")) + QLatin1Char('*') + kEstensione;
    const QDir dir(cartella);
    const QFileInfoList file =
        dir.entryInfoList({filtro}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& f : file) {
        const QRegularExpressionMatch m = re.match(f.fileName());
        if (!m.hasMatch())
            continue;
        punti.push_back({m.captured(1).toInt(), qMax(0, m.captured(2).toInt()), f.lastModified()});
    }
    return punti;
}

QString archivia(const QString& percorso, const QString& punto, QString* errore) {
    const QDir dir = QFileInfo(percorso).dir();
    const QString radice = punto.chopped(kEstensione.size());
    QFile file(percorso);
    for (int n = 1; n <= kMaxStessoSecondo; ++n) {
        const QString nome = n == 1 ? punto : radice + QStringLiteral("_%1").arg(n) + kEstensione;
        errno = 0;
        // QFile::rename refuses an existing target: nothing is ever overwritten.
        if (file.rename(dir.filePath(nome)))
            return nome;
        const int numero = errno;
        if (!QFileInfo::exists(dir.filePath(nome))) {
            if (errore)
                *errore = QStringLiteral("Impossibile creare il punto di ripristino %1 da %2: %3.")
                              .arg(nome, QDir::toNativeSeparators(percorso),
                                   causaErroreFile(file, numero));
            return {};
        }
    }
    if (errore)
        *errore = QStringLiteral("Impossibile creare il punto di ripristino %1 da %2: troppi punti "
                                 "dello stesso secondo.")
                      .arg(punto, QDir::toNativeSeparators(percorso));
    return {};
}

std::optional<TJson> leggiDocumento(const QString& percorso, qint64 limite, QString& errore) {
    QString causa;
    std::optional<QByteArray> letto = leggiFileLimitato(percorso, limite, causa);
    if (!letto) {
        errore = QStringLiteral("Impossibile leggere il punto di ripristino %1: %2.")
                     .arg(QDir::toNativeSeparators(percorso), causa);
        return std::nullopt;
    }
    QByteArray testo = std::move(*letto);
    if (testo.startsWith("\xEF\xBB\xBF"))
        testo.remove(0, 3);
    TJson doc = TJson::parse(testo.cbegin(), testo.cend(), nullptr, false);
    const QString problema = doc.is_discarded()
                                 ? QStringLiteral("il file non contiene JSON valido.")
                                 : verificaDocumentoPresenze(doc);
    if (!problema.isEmpty()) {
        errore = QStringLiteral("Il punto di ripristino %1 non è utilizzabile: %2")
                     .arg(QDir::toNativeSeparators(percorso), problema);
        return std::nullopt;
    }
    return doc;
}

} // namespace statisalvati

TScritturaStati::TScritturaStati(QObject* parent) : QObject(parent) {
    // One thread: writes happen in the order asked, never two on one file.
    FPool.setMaxThreadCount(1);
}

TScritturaStati::~TScritturaStati() {
    FPool.waitForDone();
}

void TScritturaStati::scrivi(const TStatoPresenze& stato, const QString& nomeFile) {
    FPool.start([this, stato, nomeFile] {
        try {
            TLocalOption file;
            file.setFileName(nomeFile);
            file.setData(std::make_shared<TJson>(stato.documento()));
            file.Save();
        } catch (const TError& e) {
            Q_EMIT scritturaFallita(e.text());
        } catch (const TJson::exception& e) {
            Q_EMIT scritturaFallita(QStringLiteral("Impossibile scrivere il file %1: il documento "
                                                   "non si può scrivere come JSON (errore %2).")
                                        .arg(nomeFile)
                                        .arg(e.id));
        } catch (const std::bad_alloc&) {
            Q_EMIT scritturaFallita(
                QStringLiteral("Impossibile scrivere il file %1: memoria insufficiente.")
                    .arg(nomeFile));
        } catch (const std::exception&) {
            Q_EMIT scritturaFallita(
                QStringLiteral("Impossibile scrivere il file %1: errore imprevisto.")
                    .arg(nomeFile));
        }
    });
}

void TScritturaStati::attendi() {
    FPool.waitForDone();
}

TLetturaRipristino::TLetturaRipristino(TLetto letto, QObject* parent)
    : QObject(parent), FLetto(std::move(letto)) {
    FPool.setMaxThreadCount(1);
}

TLetturaRipristino::~TLetturaRipristino() {
    FPool.waitForDone();
}

bool TLetturaRipristino::leggi(const QString& percorso, qint64 limite) {
    if (FInCorso)
        return false;
    FInCorso = true;
    FPool.start([this, percorso, limite] {
        Esito esito{percorso, std::nullopt, {}};
        try {
            esito.documento = statisalvati::leggiDocumento(percorso, limite, esito.errore);
        } catch (const std::bad_alloc&) {
            esito.errore = QStringLiteral("Impossibile leggere il punto di ripristino %1: "
                                          "memoria insufficiente.")
                               .arg(QDir::toNativeSeparators(percorso));
        } catch (const std::exception&) {
            esito.errore = QStringLiteral("Impossibile leggere il punto di ripristino %1: "
                                          "errore imprevisto.")
                               .arg(QDir::toNativeSeparators(percorso));
        }
        {
            const std::lock_guard lock(FMutex);
            FEsito = std::move(esito);
        }
        QMetaObject::invokeMethod(this, &TLetturaRipristino::consegna, Qt::QueuedConnection);
    });
    return true;
}

void TLetturaRipristino::attendi() {
    FPool.waitForDone();
    consegna();
}

void TLetturaRipristino::consegna() {
    std::optional<Esito> esito;
    {
        const std::lock_guard lock(FMutex);
        esito.swap(FEsito);
    }
    if (!esito)
        return; // delivered already by attendi
    FInCorso = false;
    FLetto(std::move(*esito));
}

namespace {

// The lock of a state file; none when another window holds it or it cannot be made.
std::unique_ptr<QLockFile> blocca(const QString& percorsoFile, bool* altri = nullptr) {
    auto lock = std::make_unique<QLockFile>(percorsoFile + QStringLiteral(".lock"));
    // Stale only when its process is gone, however old.
    lock->setStaleLockTime(0);
    const bool preso = lock->tryLock(0);
    if (altri)
        *altri = !preso && lock->error() == QLockFile::LockFailedError;
    return preso ? std::move(lock) : nullptr;
}

} // namespace

TFileStato::TFileStato(const QString& cartella, const QDateTime& momento) : FCartella(cartella) {
    // Two windows opened within the same step of the name would share a file: the later one
    // takes the next number.
    bool altri = true;
    for (int i = 0; altri && i < 1000; ++i) {
        FNome = statisalvati::nomeFileStato(momento, i);
        FLock = blocca(QDir(FCartella).filePath(FNome), &altri);
    }
}

TFileStato::~TFileStato() = default;

QStringList TFileStato::recuperaOrfani(QStringList* problemi) const {
    QStringList fatti;
    const qint64 limite = LimiteFileDocumento();
    const QDir dir(FCartella);
    for (const QString& nome :
         dir.entryList({QStringLiteral("K58Pres_*.~json")}, QDir::Files, QDir::Name)) {
        if (nome == FNome || !statisalvati::isNomeFileStato(nome))
            continue;
        const QString percorso = dir.filePath(nome);
        const auto lock = blocca(percorso);
        if (!lock)
            continue; // a window still works on it
        QString errore;
        const auto doc = statisalvati::leggiDocumento(percorso, limite, errore);
        if (!doc)
            continue; // kept as it is: never deleted
        const QString punto =
            statisalvati::nomePuntoRipristino(*doc, QFileInfo(percorso).lastModified());
        if (punto.isEmpty())
            continue;
        const QString fatto = statisalvati::archivia(percorso, punto, &errore);
        if (!fatto.isEmpty())
            fatti << fatto;
        else if (problemi)
            *problemi << errore;
    }
    return fatti;
}
