// A client's file of hours read: CSV decoded and split on the separator it uses, XLSX and ODS
// checked as zips, every entry against its size and CRC, then read by their own readers.

#include "presenze/model/importazione/foglio.h"

#include "presenze/model/importazione/RegistroTimbrature.h"
#include "presenze/model/importazione/costruttorefoglio.h"
#include "presenze/model/importazione/lettoreods.h"
#include "presenze/model/importazione/lettorexlsx.h"
#include "JSON/formatoitaliano.h"
#include "JSON/letturafile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <zip.h>

namespace foglio {
namespace {

using TTipo = TCellaFoglio::TTipo;

// ---------------------------------------------------------------------------------------
// CSV

// The records looked at to choose the separator.
constexpr int kRigheProva = 20;

QString decodifica(const QByteArray& dati) {
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(dati);
    if (bom && *bom != QStringConverter::Utf8) {
        QStringDecoder decoder(*bom);
        return decoder.decode(dati);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    QString testo = utf8.decode(dati);
    if (!utf8.hasError())
        return testo;
    // ICU's table when Qt has it; undefined bytes are kept by ours instead.
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid()) {
        testo = cp1252.decode(dati);
        if (!cp1252.hasError())
            return testo;
    }
    return daWindows1252(dati);
}

// The separator of the first records: the candidate that splits every one of them into the
// same number of fields, more than one (the most fields when several do, ";" before tab
// before "," when as many); else the one that splits most records; ";" when none does.
QChar separatore(const QString& testo) {
    constexpr std::array<char16_t, 3> candidati{u';', u'\t', u','};
    std::array<std::vector<qsizetype>, 3> campi;
    std::array<qsizetype, 3> inRecord{};
    bool virgolette = false;
    bool vuoto = true;
    int record = 0;
    const auto chiudi = [&] {
        if (!vuoto) {
            for (size_t k = 0; k < candidati.size(); ++k)
                campi[k].push_back(inRecord[k] + 1);
            ++record;
        }
        inRecord = {};
        vuoto = true;
    };
    for (qsizetype i = 0; i < testo.size() && record < kRigheProva; ++i) {
        const char16_t c = testo[i].unicode();
        if (c == u'"') {
            virgolette = !virgolette;
        } else if (!virgolette && (c == u'\n' || c == u'\r')) {
            chiudi();
            continue;
        } else if (!virgolette) {
            for (size_t k = 0; k < candidati.size(); ++k)
                inRecord[k] += c == candidati[k];
        }
        vuoto = false;
    }
    if (record < kRigheProva)
        chiudi();

    int scelto = -1;
    qsizetype campiScelto = 1;
    for (size_t k = 0; k < candidati.size(); ++k) {
        const std::vector<qsizetype>& n = campi[k];
        const bool costante = !n.empty() && std::all_of(n.begin(), n.end(), [&](qsizetype x) {
            return x == n.front();
        });
        if (costante && n.front() > campiScelto) {
            scelto = int(k);
            campiScelto = n.front();
        }
    }
    if (scelto >= 0)
        return candidati[size_t(scelto)];
    qsizetype divisi = 0;
    scelto = 0;
    for (size_t k = 0; k < candidati.size(); ++k) {
        const auto d =
            std::count_if(campi[k].begin(), campi[k].end(), [](qsizetype x) { return x > 1; });
        if (d > divisi) {
            divisi = d;
            scelto = int(k);
        }
    }
    return candidati[size_t(scelto)];
}

// Empty rows at the end say nothing: a sheet's own end has none either.
void togliRigheVuoteFinali(std::vector<TRigaFoglio>& righe) {
    while (!righe.empty() && righe.back().empty())
        righe.pop_back();
}

// ---------------------------------------------------------------------------------------
// Zip archive, through libzip

struct TChiudiZip {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct TChiudiVoce {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using TZip = std::unique_ptr<zip_t, TChiudiZip>;
using TVoceAperta = std::unique_ptr<zip_file_t, TChiudiVoce>;

// An entry of the archive's index: its name as written, its size once decompressed as the
// index declares it.
struct TVoceIndice {
    zip_uint64_t indice = 0;
    QByteArray nome;
    quint64 dimensione = 0;
};

// An entry decompressed and checked.
struct TVoceZip {
    QByteArray nome;
    QByteArray dati;
};

// Why an archive is refused: its entries would take `decompresso` bytes, more than
// kMaxDecompresso; else it is damaged, as `motivo` says.
struct TRifiutoZip {
    std::optional<qint64> decompresso;
    QString motivo;
};

// Throws std::bad_alloc when libzip's error code `codice` says the memory ran out: that is not
// the archive's fault.
void fermaSeMemoria(int codice) {
    if (codice == ZIP_ER_MEMORY)
        throw std::bad_alloc();
}

// The archive `dati`, which must outlive it; none when its index is missing or unreadable.
TZip apriZip(const QByteArray& dati, TRifiutoZip& rifiuto) {
    zip_error_t errore;
    zip_error_init(&errore);
    zip_source_t* sorgente =
        zip_source_buffer_create(dati.constData(), zip_uint64_t(dati.size()), 0, &errore);
    zip_t* archivio = sorgente ? zip_open_from_source(sorgente, ZIP_RDONLY, &errore) : nullptr;
    const int codice = zip_error_code_zip(&errore);
    zip_error_fini(&errore);
    if (!archivio) {
        if (sorgente)
            zip_source_free(sorgente);
        fermaSeMemoria(codice);
        rifiuto.motivo = QStringLiteral("l'indice dell'archivio zip manca o è incompleto (il file "
                                        "è troncato?)");
    }
    return TZip(archivio);
}

// The entries of the archive's index; none when two have the same name (which of them would
// be read is not told) or when together they would take more than kMaxDecompresso once
// decompressed.
std::optional<std::vector<TVoceIndice>> indiceZip(zip_t* archivio, TRifiutoZip& rifiuto) {
    const zip_int64_t n = zip_get_num_entries(archivio, 0);
    std::vector<TVoceIndice> voci;
    std::unordered_set<std::string> nomi;
    quint64 decompresso = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archivio, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) != 0 ||
            (st.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE)) != (ZIP_STAT_NAME | ZIP_STAT_SIZE)) {
            fermaSeMemoria(zip_error_code_zip(zip_get_error(archivio)));
            rifiuto.motivo = QStringLiteral("l'indice dell'archivio zip è illeggibile");
            return std::nullopt;
        }
        if (!nomi.insert(st.name).second) {
            rifiuto.motivo = QStringLiteral("l'archivio zip ha due elementi di nome %1")
                                 .arg(QString::fromUtf8(st.name));
            return std::nullopt;
        }
        constexpr quint64 kMassimo = quint64(std::numeric_limits<qint64>::max());
        decompresso = st.size > kMassimo - decompresso ? kMassimo : decompresso + st.size;
        voci.push_back({zip_uint64_t(i), QByteArray(st.name), st.size});
    }
    if (decompresso > quint64(kMaxDecompresso)) {
        rifiuto.decompresso = qint64(decompresso);
        return std::nullopt;
    }
    return voci;
}

// Why an entry could not be opened or read, by libzip's error code.
QString motivoVoce(const QByteArray& nome, int codice, bool aperta) {
    const QString voce = QString::fromUtf8(nome);
    switch (codice) {
    case ZIP_ER_CRC:
        return QStringLiteral("l'elemento %1 dell'archivio zip non corrisponde al suo codice di "
                              "controllo (CRC)")
            .arg(voce);
    case ZIP_ER_INCONS:
        if (aperta)
            return QStringLiteral("l'elemento %1 dell'archivio zip non è lungo quanto dichiara "
                                  "l'indice")
                .arg(voce);
        break;
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("l'elemento %1 dell'archivio zip è compresso in un modo che non si "
                              "sa leggere")
            .arg(voce);
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("l'elemento %1 dell'archivio zip è cifrato").arg(voce);
    default:
        break;
    }
    return aperta ? QStringLiteral("l'elemento %1 dell'archivio zip non si decomprime").arg(voce)
                  : QStringLiteral("l'elemento %1 dell'archivio zip è incompleto").arg(voce);
}

// The bytes of an entry, read whole and checked against its CRC; none when it cannot be
// decompressed or gives other than the bytes its index declares. Never holds more than those:
// what would go past them stops the reading.
std::optional<QByteArray> leggiVoce(zip_t* archivio, const TVoceIndice& voce,
                                    TRifiutoZip& rifiuto) {
    const TVoceAperta file(zip_fopen_index(archivio, voce.indice, 0));
    if (!file) {
        const int codice = zip_error_code_zip(zip_get_error(archivio));
        fermaSeMemoria(codice);
        rifiuto.motivo = motivoVoce(voce.nome, codice, false);
        return std::nullopt;
    }
    // Within kMaxDecompresso: the index was checked.
    QByteArray dati(qsizetype(voce.dimensione), Qt::Uninitialized);
    qsizetype letti = 0;
    for (;;) {
        // Once the declared bytes are in, one more is asked for: none says the entry ended
        // there (and libzip has checked its CRC), any says it is longer.
        char oltre = 0;
        const bool pieno = letti == dati.size();
        const zip_int64_t n =
            pieno ? zip_fread(file.get(), &oltre, 1)
                  : zip_fread(file.get(), dati.data() + letti, zip_uint64_t(dati.size() - letti));
        if (n < 0) {
            const int codice = zip_error_code_zip(zip_file_get_error(file.get()));
            fermaSeMemoria(codice);
            rifiuto.motivo = motivoVoce(voce.nome, codice, true);
            return std::nullopt;
        }
        if (n == 0 && pieno)
            return dati;
        if (n == 0 || pieno) {
            rifiuto.motivo = motivoVoce(voce.nome, ZIP_ER_INCONS, true);
            return std::nullopt;
        }
        letti += qsizetype(n);
    }
}

const QByteArray* voce(const std::vector<TVoceZip>& voci, std::string_view nome) {
    const auto it = std::find_if(voci.begin(), voci.end(), [&](const TVoceZip& v) {
        return std::string_view(v.nome.constData(), size_t(v.nome.size())) == nome;
    });
    return it == voci.end() ? nullptr : &it->dati;
}

enum class TFormatoZip { Nessuno, Xlsx, Ods };

// The spreadsheet an archive holds, by the names of its entries and its "mimetype" entry
// (`mimetype`, empty when there is none); by the file's extension when it could be either.
TFormatoZip formatoZip(const std::vector<TVoceIndice>& voci, const QByteArray& mimetype,
                       const QString& estensione) {
    const bool xlsx = std::any_of(voci.begin(), voci.end(),
                                  [](const TVoceIndice& v) { return v.nome == "xl/workbook.xml"; });
    const QByteArray tipo = mimetype.trimmed();
    const bool ods = tipo == "application/vnd.oasis.opendocument.spreadsheet" ||
                     tipo == "application/vnd.oasis.opendocument.spreadsheet-template";
    if (xlsx && ods)
        return estensione.startsWith(u'o') ? TFormatoZip::Ods : TFormatoZip::Xlsx;
    return xlsx ? TFormatoZip::Xlsx : ods ? TFormatoZip::Ods : TFormatoZip::Nessuno;
}

QString nomeFile(const QString& percorso) {
    return QDir::toNativeSeparators(percorso);
}

QString dimensione(qint64 byte) {
    return QLocale(QLocale::Italian).formattedDataSize(byte, 0, QLocale::DataSizeTraditionalFormat);
}

QString troppeCelle(const QString& percorso) {
    return QStringLiteral("Il file %1 è troppo grande: ha più di %2 celle.")
        .arg(nomeFile(percorso), QLocale(QLocale::Italian).toString(kMaxCelle));
}

QString danneggiato(const QString& percorso, const QString& problema) {
    return QStringLiteral("Il file %1 è danneggiato: %2.").arg(nomeFile(percorso), problema);
}

QString nonLeggibile(const QString& percorso) {
    return QStringLiteral("Il file %1 non è un foglio di calcolo leggibile (CSV, XLSX o ODS).")
        .arg(nomeFile(percorso));
}

QString troppoDecompresso(const QString& percorso, qint64 decompresso) {
    return QStringLiteral("Il file %1 non si può leggere: decompresso occuperebbe %2, oltre il "
                          "limite di %3.")
        .arg(nomeFile(percorso), dimensione(decompresso), dimensione(kMaxDecompresso));
}

// The entries of the archive `dati`, read and checked, and the spreadsheet they make; none
// with `errore` set when the archive is damaged, too large once decompressed or not a
// spreadsheet. Throws std::bad_alloc when the memory runs out.
std::optional<std::vector<TVoceZip>> vociDelFoglio(const QByteArray& dati, const QString& percorso,
                                                   TFormatoZip& formato, QString& errore) {
    TRifiutoZip rifiuto;
    const auto rifiuta = [&]() -> std::optional<std::vector<TVoceZip>> {
        errore = rifiuto.decompresso ? troppoDecompresso(percorso, *rifiuto.decompresso)
                                     : danneggiato(percorso, rifiuto.motivo);
        return std::nullopt;
    };
    const TZip archivio = apriZip(dati, rifiuto);
    if (!archivio)
        return rifiuta();
    const std::optional<std::vector<TVoceIndice>> indice = indiceZip(archivio.get(), rifiuto);
    if (!indice)
        return rifiuta();

    QByteArray mimetype;
    const auto tipo = std::find_if(indice->begin(), indice->end(),
                                   [](const TVoceIndice& v) { return v.nome == "mimetype"; });
    if (tipo != indice->end()) {
        std::optional<QByteArray> letto = leggiVoce(archivio.get(), *tipo, rifiuto);
        if (!letto)
            return rifiuta();
        mimetype = std::move(*letto);
    }
    formato = formatoZip(*indice, mimetype, QFileInfo(percorso).suffix().toLower());
    if (formato == TFormatoZip::Nessuno) {
        errore = nonLeggibile(percorso);
        return std::nullopt;
    }

    std::vector<TVoceZip> voci;
    voci.reserve(indice->size());
    for (const TVoceIndice& v : *indice) {
        std::optional<QByteArray> letto = leggiVoce(archivio.get(), v, rifiuto);
        if (!letto)
            return rifiuta();
        voci.push_back({v.nome, std::move(*letto)});
    }
    return voci;
}

std::optional<TCartella> leggiArchivio(const QByteArray& dati, const QString& percorso,
                                       QString& errore) {
    QString formatoLetto;
    try {
        TFormatoZip formato = TFormatoZip::Nessuno;
        const std::optional<std::vector<TVoceZip>> voci =
            vociDelFoglio(dati, percorso, formato, errore);
        if (!voci)
            return std::nullopt;
        formatoLetto =
            formato == TFormatoZip::Xlsx ? QStringLiteral("XLSX") : QStringLiteral("ODS");
        TCartella cartella;
        if (formato == TFormatoZip::Xlsx) {
            TLettoreXlsx lettore([&voci](std::string_view nome) { return voce(*voci, nome); });
            cartella = lettore.leggi();
        } else {
            const QByteArray* contenuto = voce(*voci, "content.xml");
            if (contenuto == nullptr) {
                errore = danneggiato(percorso, QStringLiteral("manca l'elemento content.xml "
                                                              "dell'archivio zip"));
                return std::nullopt;
            }
            cartella = TLettoreOds(*contenuto, voce(*voci, "styles.xml")).leggi();
        }
        if (cartella.fogli.empty()) {
            errore = QStringLiteral("Il file %1 non ha fogli visibili: tutti i suoi fogli sono "
                                    "nascosti.")
                         .arg(nomeFile(percorso));
            return std::nullopt;
        }
        return cartella;
    } catch (const TTroppeCelle&) {
        errore = troppeCelle(percorso);
    } catch (const TFoglioDanneggiato& e) {
        errore = danneggiato(percorso, QString::fromStdString(e.what()));
    } catch (const std::bad_alloc&) {
        errore = QStringLiteral("Il file %1 è troppo grande: la memoria non basta per leggerlo.")
                     .arg(nomeFile(percorso));
    } catch (const std::exception& e) {
        errore = danneggiato(percorso, QStringLiteral("il contenuto %1 non si può interpretare "
                                                      "(%2)")
                                           .arg(formatoLetto, QString::fromUtf8(e.what())));
    }
    return std::nullopt;
}

// Text, not a binary file: a byte-order mark of UTF-16, or no NUL byte, not a PDF, and few
// control characters (those of a text aside).
bool eTesto(const QByteArray& dati) {
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(dati);
    if (bom && (*bom == QStringConverter::Utf16LE || *bom == QStringConverter::Utf16BE))
        return true;
    if (dati.startsWith("%PDF-") || dati.contains('\0'))
        return false;
    qsizetype controlli = 0;
    for (const char c : dati) {
        const auto u = static_cast<unsigned char>(c);
        controlli += u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f';
    }
    return controlli * 100 <= dati.size();
}

} // namespace

QString daWindows1252(const QByteArray& dati) {
    // 0x80-0x9F; the rest is Latin-1.
    static constexpr std::array<char16_t, 32> kAlti{
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString testo(dati.size(), Qt::Uninitialized);
    QChar* out = testo.data();
    for (const char c : dati) {
        const auto u = static_cast<unsigned char>(c);
        *out++ = QChar(u >= 0x80 && u <= 0x9F ? kAlti[u - 0x80] : char16_t(u));
    }
    return testo;
}

TFoglio leggiCsv(const QByteArray& dati) {
    return leggiTesto(dati, std::numeric_limits<qsizetype>::max(), kMaxCelle);
}

TFoglio leggiTesto(const QByteArray& dati, qsizetype colonne, qint64 maxCelle) {
    const QString testo = decodifica(dati);
    const char16_t sep = separatore(testo).unicode();
    TFoglio foglio;
    foglio.formato = QStringLiteral("CSV");

    TRigaFoglio riga;
    QString cella;
    // Empty cells after the last one written: added only when another follows.
    qsizetype vuote = 0;
    qint64 celle = 0;
    // The cell's column in its row.
    qsizetype colonna = 0;
    const auto chiudiCella = [&] {
        if (colonna++ >= colonne) {
            cella.clear();
            return;
        }
        if (cella.isEmpty()) {
            ++vuote;
            return;
        }
        riga.insert(riga.end(), size_t(vuote), TCellaFoglio{});
        celle += vuote + 1;
        vuote = 0;
        riga.push_back(TCellaFoglio{TTipo::Testo, std::move(cella)});
        cella.clear();
    };
    const auto chiudiRiga = [&] {
        chiudiCella();
        vuote = 0;
        colonna = 0;
        foglio.righe.push_back(std::move(riga));
        riga.clear();
    };

    const qsizetype n = testo.size();
    qsizetype i = 0;
    qsizetype inizioRecord = 0;
    while (i < n && celle <= maxCelle && qint64(foglio.righe.size()) <= maxCelle) {
        if (testo[i] == u'"') {
            // Quoted: up to the quote that is not doubled; the rest of the file when none.
            ++i;
            for (;;) {
                const qsizetype q = testo.indexOf(u'"', i);
                if (q < 0) {
                    cella += QStringView(testo).mid(i);
                    i = n;
                    break;
                }
                cella += QStringView(testo).mid(i, q - i);
                i = q + 1;
                if (i < n && testo[i] == u'"') {
                    cella += u'"';
                    ++i;
                    continue;
                }
                break;
            }
        }
        // Unquoted text, or what follows a closing quote, as written.
        qsizetype j = i;
        while (j < n && testo[j] != sep && testo[j] != u'\n' && testo[j] != u'\r')
            ++j;
        cella += QStringView(testo).mid(i, j - i);
        i = j;
        if (i == n)
            break;
        if (testo[i] == sep) {
            chiudiCella();
            ++i;
            continue;
        }
        if (testo[i] == u'\r' && i + 1 < n && testo[i + 1] == u'\n')
            ++i;
        ++i;
        chiudiRiga();
        inizioRecord = i;
    }
    if (inizioRecord < n)
        chiudiRiga();
    togliRigheVuoteFinali(foglio.righe);
    return foglio;
}

std::optional<TCartella> leggiCartella(const QString& percorso, qint64 limite, QString& errore) {
    QString causa;
    const std::optional<QByteArray> letto = leggiFileLimitato(percorso, limite, causa);
    if (!letto) {
        errore =
            QStringLiteral("Impossibile leggere il file %1: %2.").arg(nomeFile(percorso), causa);
        return std::nullopt;
    }
    return leggiCartellaDati(*letto, percorso, errore);
}

std::optional<TCartella> leggiCartellaDati(const QByteArray& dati, const QString& percorso,
                                           QString& errore) {
    if (dati.startsWith("PK\x03\x04") || dati.startsWith("PK\x05\x06"))
        return leggiArchivio(dati, percorso, errore);
    if (dati.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        errore = QStringLiteral("Il file %1 è nel vecchio formato di Excel (XLS), che non si può "
                                "leggere: salvarlo come XLSX o CSV e riprovare.")
                     .arg(nomeFile(percorso));
        return std::nullopt;
    }
    if (!eTesto(dati)) {
        errore = nonLeggibile(percorso);
        return std::nullopt;
    }
    // A clock's log is bounded by its lines, its fields past the log's dropped.
    const bool registro = TRegistroTimbrature::eRegistro(dati);
    if (registro &&
        dati.count('\n') + (dati.endsWith('\n') ? 0 : 1) > TRegistroTimbrature::kMaxTimbrature) {
        errore = QStringLiteral("Il file %1 ha più di %2 righe: dividerlo e riprovare.")
                     .arg(nomeFile(percorso),
                          QLocale(QLocale::Italian).toString(TRegistroTimbrature::kMaxTimbrature));
        return std::nullopt;
    }
    const qint64 maxCelle =
        registro ? TRegistroTimbrature::kMaxTimbrature * kCampiRegistro : kMaxCelle;
    TFoglio foglio = registro ? leggiTesto(dati, kCampiRegistro, maxCelle) : leggiCsv(dati);
    qint64 celle = 0;
    for (const TRigaFoglio& riga : foglio.righe)
        celle += qint64(riga.size());
    if (celle > maxCelle || qint64(foglio.righe.size()) > maxCelle) {
        errore = troppeCelle(percorso);
        return std::nullopt;
    }
    TCartella cartella;
    cartella.formato = foglio.formato;
    cartella.fogli.push_back(std::move(foglio));
    return cartella;
}

std::optional<TFoglio> leggi(const QString& percorso, qint64 limite, QString& errore) {
    std::optional<TCartella> cartella = leggiCartella(percorso, limite, errore);
    if (!cartella)
        return std::nullopt;
    return std::move(cartella->fogli.front());
}

std::optional<TFoglio> leggiDati(const QByteArray& dati, const QString& percorso, QString& errore) {
    std::optional<TCartella> cartella = leggiCartellaDati(dati, percorso, errore);
    if (!cartella)
        return std::nullopt;
    return std::move(cartella->fogli.front());
}

QString testoMostrato(const TCellaFoglio& c) {
    switch (c.tipo) {
    case TCellaFoglio::TTipo::Testo:
    case TCellaFoglio::TTipo::Coperta:
        return c.testo;
    case TCellaFoglio::TTipo::Numero:
        if (std::isfinite(c.numero) && c.numero == std::floor(c.numero) &&
            std::abs(c.numero) < 1e15)
            return QString::number(qint64(c.numero));
        return testoNumero(c.numero);
    case TCellaFoglio::TTipo::Data:
        return testoData(c.data);
    case TCellaFoglio::TTipo::Ora: {
        if (!std::isfinite(c.numero) || std::abs(c.numero) > 1e9)
            return QString::number(c.numero, 'g', 15);
        const qint64 minuti = std::llround(std::abs(c.numero) * 60);
        return QStringLiteral("%1%2:%3")
            .arg(c.numero < 0 ? QStringLiteral("-") : QString())
            .arg(minuti / 60)
            .arg(minuti % 60, 2, 10, QLatin1Char('0'));
    }
    case TCellaFoglio::TTipo::Percentuale:
        return testoNumero(c.numero * 100) + QLatin1Char('%');
    case TCellaFoglio::TTipo::Valuta:
        return testoDecimale(c.numero, 2);
    case TCellaFoglio::TTipo::Vuota:
        break;
    }
    return {};
}

} // namespace foglio

bool TFoglio::isNascosta(int riga) const {
    return std::binary_search(righeNascoste.begin(), righeNascoste.end(), riga);
}
