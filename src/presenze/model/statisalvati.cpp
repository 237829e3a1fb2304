// The state files' and restore points' names made and read, restore points listed and shown,
// a file archived without overwriting, and the two file forms written and read.

#include "presenze/model/statisalvati.h"

#include "presenze/model/CursoreJson.h"
#include "presenze/model/presenzedoc.h"
#include "JSON/LocalOptionU.h"
#include "JSON/errors.h"
#include "JSON/jsonutils.h"
#include "JSON/letturafile.h"
#include "JSON/localpaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>

namespace statisalvati {
namespace {

// The name patterns further down spell this prefix and the extension out literally, so a change
// here must be made in each of them too.
const QString kPrefisso = QStringLiteral("K58Pres");
const QString kEstensione = QStringLiteral(".~json");
// Restore points of one month made in one second that get a name of their own.
constexpr int kMaxStessoSecondo = 1000;
// It has to go before the layout is read, because the text of an object must begin with a brace or
// white space.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// The members of a file that holds a base beside its document.
constexpr std::string_view kDocumento = "documento";
constexpr std::string_view kBase = "base";

// A code of the document as text, safe in a file name and in a name filter.
QString codice(const TJson& doc, std::string_view chiave) {
    const auto it = doc.find(std::string(chiave));
    // A missing or null code gives empty text, so a null unit leaves "_up_dal" in the name, which
    // the patterns below accept.
    if (it == doc.end() || it->is_null())
        return {};
    // A string is taken without its quotes and anything else as its JSON text, so the number 12
    // gives "12".
    QString testo = it->is_string() ? QString::fromStdString(it->get<std::string>())
                                    : QString::fromStdString(it->dump());
    for (QChar& c : testo) {
        // Only ASCII letters, digits and hyphens stay: "A/1*" becomes "A_1_". No wildcard or path
        // separator of a code can reach a name or a filter.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return testo;
}

// "K58Pres_s<server>_az<company>_up<unit>_dal<yyyymmdd>_al<yyyymmdd>", without "_s<server>"
// when `server` is empty; empty without those members.
QString radicePuntoRipristino(const TJson& doc, const QString& server) {
    if (!IsValidJSON(doc))
        return {};
    const auto periodo = periodoModificabile(doc);
    if (!periodo)
        return {};
    const QString giorno = QStringLiteral("yyyyMMdd");
    // With an empty server both pieces before "_az" are empty. Company 12, unit 0 and January 2025
    // give "K58Pres_az12_up0_dal20250101_al20250131".
    return kPrefisso + (server.isEmpty() ? QString() : QStringLiteral("_s") + server) +
           QStringLiteral("_az%1_up%2_dal%3_al%4")
               .arg(codice(doc, K_CodiceAzienda), codice(doc, K_CodiceUnitaProduttiva),
                    periodo->dal.toString(giorno), periodo->al.toString(giorno));
}

// The four characters JSON counts as white space; isspace would take others too and follows the
// locale.
bool isSpazio(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// One member of an object's text: its key, unescaped, and its value's text.
struct TMembro {
    std::string chiave;
    // Points into the text given to leggiMembri, so it must not outlive that text; the key is a
    // copy because unescaping can change it.
    std::string_view valore;
};

// The members of an object's text in order, read once without building anything; none when
// the text is not laid out as one object. Only the layout is told (strings, brackets, commas,
// colons); the values are checked by whoever parses them.
std::optional<std::vector<TMembro>> leggiMembri(std::string_view testo) {
    TCursoreJson c(testo);
    std::vector<TMembro> out;
    c.spazi();
    if (!c.prendi('{'))
        return std::nullopt;
    c.spazi();
    // An empty object gives an empty list, which is not the same answer as nullopt.
    if (c.prendi('}'))
        return c.fine() ? std::optional(std::move(out)) : std::nullopt;
    for (;;) {
        c.spazi();
        const std::size_t k = c.posizione();
        // A key is required on each turn, so a comma before the closing brace, as in {"a":1,},
        // makes the whole text refused.
        if (!c.stringa())
            return std::nullopt;
        const std::string_view grezza = c.da(k);
        TMembro m;
        // Without a backslash the key is what stands between the quotes, and the parser is spared.
        if (grezza.find('\\') == std::string_view::npos) {
            m.chiave = grezza.substr(1, grezza.size() - 2);
        } else {
            const TJson chiave = TJson::parse(grezza, nullptr, false);
            if (!chiave.is_string())
                return std::nullopt;
            m.chiave = chiave.get<std::string>();
        }
        c.spazi();
        if (!c.prendi(':'))
            return std::nullopt;
        c.spazi();
        const std::size_t v = c.posizione();
        if (!c.valore())
            return std::nullopt;
        m.valore = c.da(v);
        out.push_back(std::move(m));
        c.spazi();
        if (c.prendi(','))
            continue;
        if (c.prendi('}'))
            break;
        return std::nullopt;
    }
    return c.fine() ? std::optional(std::move(out)) : std::nullopt;
}

// A base worth giving: an object with the company, unit and period members.
bool isBase(std::string_view testo) {
    const auto membri = leggiMembri(testo);
    if (!membri)
        return false;
    // Only the presence of the four keys is tested, from the layout alone; their values are not
    // parsed here.
    for (std::string_view k : {K_CodiceAzienda, K_CodiceUnitaProduttiva, K_Dal, K_Al}) {
        bool trovato = false;
        for (const TMembro& m : *membri)
            trovato = trovato || m.chiave == k;
        if (!trovato)
            return false;
    }
    return true;
}

// Writes `parti` one after the other as the file `nomeFile` of the per-user folder: the file
// is replaced whole or not at all, and readable by the user only. Raises TError when it
// cannot be written.
void scriviFile(const QString& nomeFile, std::initializer_list<std::string_view> parti) {
    // A blank name writes nothing and raises nothing, so the caller sees the same as after a
    // successful write.
    if (nomeFile.trimmed().isEmpty())
        return;
    const QString percorso = TLocalOption::getInitialDir() + nomeFile;
    // QSaveFile writes to a temporary file and puts it in place at commit; leaving by the
    // exception before that keeps the old file.
    QSaveFile file(percorso);
    // Cleared so that a failure that sets no errno is not explained by the number of an earlier,
    // unrelated one.
    errno = 0;
    // The permissions are narrowed before the first byte is written, so the contents are never in
    // a file others may read. After one failed step the following ones are skipped.
    bool scritto = file.open(QIODevice::WriteOnly) && localpaths::setPrivate(file);
    for (const std::string_view p : parti)
        scritto = scritto && file.write(p.data(), qint64(p.size())) == qint64(p.size());
    if (!scritto || !file.commit()) {
        // Copied at once, since building the message makes calls that may change errno.
        const int numero = errno;
        throw TError(QStringLiteral("Impossibile scrivere il file %1: %2.")
                         .arg(QDir::toNativeSeparators(percorso), causaErroreFile(file, numero)));
    }
}

} // namespace

QString chiaveServer(const QString& gruppo, const QString& host) {
    // The line feed keeps the pairs "ab", "c" and "a", "bc" apart. The 8 lower-case hex digits are
    // the form the name patterns expect, so length and case must change together with them.
    const QByteArray impronta = QCryptographicHash::hash(
        (gruppo + QLatin1Char('\n') + host).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(impronta.toHex().left(8));
}

QString nomeFileStato(const QDateTime& momento, int successivo, const QString& server) {
    // Five decimals of the moment's number are kept as an integer: 45000.5 becomes 4500050000, and
    // `successivo` 1 makes it 4500050001, a way to tell apart moments that round alike. Format 'f'
    // avoids an exponent, which the digits-only pattern would refuse.
    const double n = std::round(QDateTimeToDateTime(momento) * 100000.0) + successivo;
    return kPrefisso + QLatin1Char('_') + QString::number(n, 'f', 0) +
           (server.isEmpty() ? QString() : QStringLiteral("_s") + server) + kEstensione;
}

namespace {
const QRegularExpression& reFileStato() {
    // Digits must follow "K58Pres_" at once, so restore points, which go on with "az" or "s", do
    // not match. Group 1 is the server key.
    static const QRegularExpression re(
        QStringLiteral("^K58Pres_[0-9]+(?:_s([0-9a-f]{8}))?\\.~json$"));
    return re;
}
} // namespace

bool isNomeFileStato(const QString& nome) {
    return reFileStato().match(nome).hasMatch();
}

QString serverFileStato(const QString& nome) {
    // Empty both for a state file without a key and for a name that is no state file;
    // isNomeFileStato tells the two apart.
    return reFileStato().match(nome).captured(1);
}

QString nomePuntoRipristino(const TJson& doc, const QDateTime& momento, const QString& server) {
    const QString radice = radicePuntoRipristino(doc, server);
    if (radice.isEmpty())
        return {};
    return radice + QLatin1Char('_') + momento.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           kEstensione;
}

QStringList puntiDiRipristino(const QString& cartella, const TJson& doc, const QString& server) {
    const QString senzaChiave = radicePuntoRipristino(doc, {});
    if (senzaChiave.isEmpty())
        return {};
    // Points without a key are listed for any server; those with a key only when it is the server
    // asked for.
    QStringList radici{senzaChiave};
    if (!server.isEmpty())
        radici << radicePuntoRipristino(doc, server);
    const QDir dir(cartella);
    // By what follows the root (moment and suffix), older names first at a tie.
    struct TPunto {
        QString resto;
        // Index in `radici`: 0 without the server key, 1 with it.
        int forma;
        QString percorso;
    };
    std::vector<TPunto> trovati;
    for (int forma = 0; forma < radici.size(); ++forma) {
        const QString& radice = radici[forma];
        for (const QString& nome :
             dir.entryList({radice + QLatin1Char('*') + kEstensione},
                           QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
            trovati.push_back({nome.mid(radice.size()), forma, dir.filePath(nome)});
    }
    // Sorting whole names would put all the points without a key first. By the rest,
    // "_20250209_..." with a key precedes "_20250210_..." without one, and a plain name precedes
    // its "_2", as '.' sorts before '_'.
    std::stable_sort(trovati.begin(), trovati.end(), [](const TPunto& a, const TPunto& b) {
        return std::tie(a.resto, a.forma) < std::tie(b.resto, b.forma);
    });
    QStringList punti;
    for (const TPunto& p : trovati)
        punti << p.percorso;
    return punti;
}

// "K58Pres_az12_up0_dal20250101_al20250131_20250210_101500_2.~json" reads "Azienda 12, 01/01/2025
// – 31/01/2025, punto del 10/02/2025 10:15:00 (2)". A name that does not fit is shown as it is.
QString descrizionePunto(const QString& percorso) {
    static const QRegularExpression re(
        QStringLiteral("^K58Pres_(?:s[0-9a-f]{8}_)?az(.+?)_up(.*?)_dal([0-9]{8})_al([0-9]{8})_"
                       "([0-9]{8}_[0-9]{6})"
                       "(?:_([0-9]+))?\\.~json$"));
    const QString nome = QFileInfo(percorso).fileName();
    const QRegularExpressionMatch m = re.match(nome);
    if (!m.hasMatch())
        return nome;
    const QString giorno = QStringLiteral("yyyyMMdd");
    const QDate dal = QDate::fromString(m.captured(3), giorno);
    const QDate al = QDate::fromString(m.captured(4), giorno);
    const QDateTime momento =
        QDateTime::fromString(m.captured(5), QStringLiteral("yyyyMMdd_HHmmss"));
    // The pattern asks only for digits, so a month 13 gets this far and is caught here.
    if (!dal.isValid() || !al.isValid() || !momento.isValid())
        return nome;
    // Fixed formats: Italian whatever the system's locale.
    const QString data = QStringLiteral("dd/MM/yyyy");
    QString testo = QStringLiteral("Azienda ") + m.captured(1);
    const QString unita = m.captured(2);
    if (!unita.isEmpty() && unita != QLatin1String("0"))
        testo += QStringLiteral(", unità ") + unita;
    testo += QStringLiteral(", %1 – %2, punto del %3")
                 .arg(dal.toString(data), al.toString(data),
                      momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    if (m.hasCaptured(6))
        testo += QStringLiteral(" (%1)").arg(m.captured(6));
    return testo;
}

std::vector<TPuntoDelMese> puntiDelMese(const QString& cartella, const QDate& mese,
                                        const QString& server) {
    // Codes are held to nine digits so that toInt cannot overflow; names with letters in a code
    // are left out.
    static const QRegularExpression re(
        QStringLiteral("^K58Pres_(?:s([0-9a-f]{8})_)?az(-?[0-9]{1,9})_up(-?[0-9]{0,9})_dal[0-9]{8}_"
                       "al[0-9]{8}_[0-9]{8}_[0-9]{6}(_[0-9]+)?\\.~json$"));
    std::vector<TPuntoDelMese> punti;
    // The wildcards only narrow the listing by month; the pattern decides. An invalid `mese`
    // formats as empty text, and the filter then takes every month.
    const QString resto = QStringLiteral("_az*_dal") + mese.toString(QStringLiteral("yyyyMM")) +
                          QLatin1Char('*') + kEstensione;
    QStringList filtri{kPrefisso + resto};
    if (!server.isEmpty())
        filtri << kPrefisso + QStringLiteral("_s") + server + resto;
    const QDir dir(cartella);
    const QFileInfoList file =
        dir.entryInfoList(filtri, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& f : file) {
        const QRegularExpressionMatch m = re.match(f.fileName());
        if (!m.hasMatch() || (m.hasCaptured(1) && m.captured(1) != server))
            continue;
        // An empty or negative unit becomes 0. The time is the file's last modification, not the
        // moment written in its name.
        punti.push_back({m.captured(2).toInt(), qMax(0, m.captured(3).toInt()), f.lastModified()});
    }
    return punti;
}

QString archivia(const QString& percorso, const QString& punto, QString* errore) {
    const QDir dir = QFileInfo(percorso).dir();
    const QString radice = punto.chopped(kEstensione.size());
    QFile file(percorso);
    // The first try is the plain name, then "_2", "_3" and so on up to "_1000", in the folder of
    // the file itself.
    for (int n = 1; n <= kMaxStessoSecondo; ++n) {
        const QString nome = n == 1 ? punto : radice + QStringLiteral("_%1").arg(n) + kEstensione;
        errno = 0;
        // QFile::rename refuses an existing target: nothing is ever overwritten.
        if (file.rename(dir.filePath(nome)))
            return nome;
        const int numero = errno;
        // If the target does not exist, the name was not the obstacle and another would not help:
        // give up with the system's cause. Otherwise the name is taken and the next is tried.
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

std::optional<TStatoLetto> leggiStato(const QString& percorso, qint64 limite, QString& errore) {
    QString causa;
    const std::optional<QByteArray> letto = leggiFileLimitato(percorso, limite, causa);
    if (!letto) {
        errore = QStringLiteral("Impossibile leggere il punto di ripristino %1: %2.")
                     .arg(QDir::toNativeSeparators(percorso), causa);
        return std::nullopt;
    }
    std::string_view testo(letto->constData(), std::size_t(letto->size()));
    if (testo.starts_with(kBom))
        testo.remove_prefix(kBom.size());
    // A document with its base; anything else is read as a document alone.
    std::string_view documento = testo;
    std::optional<std::string_view> base;
    if (const auto membri = leggiMembri(testo)) {
        const TMembro* membroDocumento = nullptr;
        const TMembro* membroBase = nullptr;
        // A company code at the root marks a plain document, even if it happens to have a member
        // called "documento".
        bool radiceDocumento = false;
        // The last of a repeated member counts, as for the parser.
        for (const TMembro& m : *membri) {
            if (m.chiave == kDocumento)
                membroDocumento = &m;
            else if (m.chiave == kBase)
                membroBase = &m;
            else if (m.chiave == K_CodiceAzienda)
                radiceDocumento = true;
        }
        if (membroDocumento != nullptr && !radiceDocumento) {
            documento = membroDocumento->valore;
            // A base that does not qualify is dropped without an error, and the document is still
            // returned.
            if (membroBase != nullptr && isBase(membroBase->valore))
                base = membroBase->valore;
        }
    }
    TStatoLetto stato{TJson::parse(documento, nullptr, false), std::nullopt};
    const QString problema = stato.documento.is_discarded()
                                 ? QStringLiteral("il file non contiene JSON valido.")
                                 : verificaDocumentoPresenze(stato.documento);
    if (!problema.isEmpty()) {
        errore = QStringLiteral("Il punto di ripristino %1 non è utilizzabile: %2")
                     .arg(QDir::toNativeSeparators(percorso), problema);
        return std::nullopt;
    }
    // Copied, because the view points into `letto`, which ends with this function. The base stays
    // text and is not parsed.
    if (base)
        stato.base = QByteArray(base->data(), qsizetype(base->size()));
    return stato;
}

std::optional<TJson> leggiDocumento(const QString& percorso, qint64 limite, QString& errore) {
    std::optional<TStatoLetto> stato = leggiStato(percorso, limite, errore);
    if (!stato)
        return std::nullopt;
    // Moved explicitly: a member of a local object would otherwise be copied, here a whole
    // document tree.
    return std::move(stato->documento);
}

// The result is a view into `testo`. The mark is looked for only at the very start, before the
// white space is trimmed, and the JSON itself is not checked.
std::string_view valoreJson(std::string_view testo) {
    if (testo.starts_with(kBom))
        testo.remove_prefix(kBom.size());
    while (!testo.empty() && isSpazio(testo.front()))
        testo.remove_prefix(1);
    while (!testo.empty() && isSpazio(testo.back()))
        testo.remove_suffix(1);
    return testo;
}

void scriviStato(const QString& nomeFile, std::string_view documento, std::string_view base) {
    // Without a base the document is the whole file. With one, both texts are joined unchecked as
    // {"documento":...,"base":...}, so each must be a single JSON value without a byte order mark,
    // or leggiStato cannot split them again.
    if (base.empty())
        scriviFile(nomeFile, {documento});
    else
        scriviFile(nomeFile, {"{\"", kDocumento, "\":", documento, ",\"", kBase, "\":", base, "}"});
}

} // namespace statisalvati
