// A client's file of hours read: CSV decoded and split on the separator it uses, XLSX and ODS
// checked as zips and read through orcus cell by cell within a bound, the first sheet only.

#include "presenze/model/importazione/foglio.h"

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
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <zip.h>

namespace foglio {
namespace {

namespace ss = orcus::spreadsheet;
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

// The entries in a new archive, each stored as it is, in the same order; folders left out.
// This is what orcus reads: orcus 0.17 knows no ZIP64 and checks no CRC, and it finds the
// index of an archive in its own way, so it is given only what was read and checked here.
// Throws std::bad_alloc or std::runtime_error when libzip cannot write it.
QByteArray archivioMemorizzato(const std::vector<TVoceZip>& voci) {
    zip_error_t errore;
    zip_error_init(&errore);
    zip_source_t* uscita = zip_source_buffer_create(nullptr, 0, 0, &errore);
    zip_t* archivio = uscita ? zip_open_from_source(uscita, ZIP_TRUNCATE, &errore) : nullptr;
    const int codice = zip_error_code_zip(&errore);
    zip_error_fini(&errore);
    if (!archivio) {
        if (uscita)
            zip_source_free(uscita);
        fermaSeMemoria(codice);
        throw std::runtime_error("zip: archivio non creato");
    }
    // Kept past zip_close, which writes into it.
    zip_source_keep(uscita);
    const std::unique_ptr<zip_source_t, decltype(&zip_source_free)> tieni(uscita, &zip_source_free);
    TZip scrittura(archivio);
    const auto fallito = [&](zip_error_t* e) {
        fermaSeMemoria(zip_error_code_zip(e));
        throw std::runtime_error(std::string("zip: ") + zip_error_strerror(e));
    };
    for (const TVoceZip& voce : voci) {
        if (voce.nome.endsWith('/') && voce.dati.isEmpty())
            continue;
        zip_source_t* dati =
            zip_source_buffer(archivio, voce.dati.constData(), zip_uint64_t(voce.dati.size()), 0);
        if (!dati)
            fallito(zip_get_error(archivio));
        const zip_int64_t i = zip_file_add(archivio, voce.nome.constData(), dati, 0);
        if (i < 0) {
            zip_source_free(dati);
            fallito(zip_get_error(archivio));
        }
        if (zip_set_file_compression(archivio, zip_uint64_t(i), ZIP_CM_STORE, 0) != 0)
            fallito(zip_get_error(archivio));
    }
    if (zip_close(archivio) != 0)
        fallito(zip_get_error(archivio));
    (void)scrittura.release();

    zip_stat_t st;
    if (zip_source_open(uscita) != 0)
        fallito(zip_source_error(uscita));
    QByteArray risultato;
    if (zip_source_stat(uscita, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        risultato.resize(qsizetype(st.size));
        qsizetype letti = 0;
        while (letti < risultato.size()) {
            const zip_int64_t n = zip_source_read(uscita, risultato.data() + letti,
                                                  zip_uint64_t(risultato.size() - letti));
            if (n <= 0)
                break;
            letti += qsizetype(n);
        }
        risultato.truncate(letti);
    }
    const bool letto = !risultato.isEmpty();
    zip_source_close(uscita);
    if (!letto)
        throw std::runtime_error("zip: archivio vuoto");
    return risultato;
}

// The bytes of the entry `nome`; none when there is none.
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

// ---------------------------------------------------------------------------------------
// Spreadsheets through orcus

// A sheet's size in XLSX and ODS.
constexpr ss::row_t kRigheFoglio = 1'048'576;
constexpr ss::col_t kColonneFoglio = 16'384;

// Thrown through orcus to stop it at the first cell past the bound.
class TTroppeCelle : public std::runtime_error {
public:
    TTroppeCelle() : std::runtime_error("troppe celle") {}
};

// A cell as orcus gives it, before the rows are laid out.
struct TCellaLetta {
    ss::row_t riga = 0;
    ss::col_t colonna = 0;
    TCellaFoglio cella;
    // A shared string, resolved once they are all read; -1 when none.
    qint64 stringa = -1;
};

QString daUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

TCellaFoglio testo(QString s) {
    return TCellaFoglio{TTipo::Testo, std::move(s)};
}

TCellaFoglio logico(bool b) {
    return testo(b ? QStringLiteral("VERO") : QStringLiteral("FALSO"));
}

TCellaFoglio numero(double x) {
    TCellaFoglio cella;
    cella.tipo = TTipo::Numero;
    cella.numero = x;
    return cella;
}

quint64 chiave(ss::row_t riga, ss::col_t colonna) {
    return (quint64(quint32(riga)) << 32) | quint32(colonna);
}

class TStringhe : public ss::iface::import_shared_strings {
public:
    size_t append(std::string_view s) override { return aggiungi(daUtf8(s)); }
    size_t add(std::string_view s) override { return aggiungi(daUtf8(s)); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                ss::color_elem_t) override {}
    void append_segment(std::string_view s) override { FSegmenti.append(s); }
    size_t commit_segments() override {
        const size_t i = aggiungi(QString::fromStdString(FSegmenti));
        FSegmenti.clear();
        return i;
    }

    const std::vector<QString>& stringhe() const { return FStringhe; }

private:
    size_t aggiungi(QString s) {
        if (qint64(FStringhe.size()) >= kMaxCelle)
            throw TTroppeCelle();
        FStringhe.push_back(std::move(s));
        return FStringhe.size() - 1;
    }

    std::vector<QString> FStringhe;
    std::string FSegmenti;
};

// A number format code that shows a date: day or year letters outside quoted text,
// escaped characters and bracketed sections ("[h]:mm" and "mm:ss" are times).
bool codiceData(std::string_view codice) {
    for (size_t i = 0; i < codice.size(); ++i) {
        switch (codice[i]) {
        case '"':
            i = std::min(codice.find('"', i + 1), codice.size());
            break;
        case '[':
            i = std::min(codice.find(']', i + 1), codice.size());
            break;
        case '\\':
        case '_':
        case '*':
            ++i;
            break;
        case 'd':
        case 'D':
        case 'y':
        case 'Y':
            return true;
        default:
            break;
        }
    }
    return false;
}

// Only the number formats of the cell formats are kept: they tell the dates.
class TStili : public ss::iface::import_styles {
public:
    void set_font_count(size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(ss::underline_t) override {}
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t) override {}
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                  ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                        ss::color_elem_t) override {}
    void set_strikethrough_style(ss::strikethrough_style_t) override {}
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    size_t commit_font() override { return 0; }
    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t) override {}
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                           ss::color_elem_t) override {}
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                           ss::color_elem_t) override {}
    size_t commit_fill() override { return 0; }
    void set_border_count(size_t) override {}
    void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
    void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t,
                          ss::color_elem_t, ss::color_elem_t) override {}
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override { return 0; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    size_t commit_cell_protection() override { return 0; }

    void set_number_format_count(size_t) override {}
    void set_number_format_identifier(size_t id) override { FIdCodice = id; }
    void set_number_format_code(std::string_view s) override { FCodice = s; }
    size_t commit_number_format() override {
        if (qint64(FCodiciData.size()) >= kMaxCelle)
            throw TTroppeCelle();
        FCodiciData[FIdCodice] = codiceData(FCodice);
        FCodice.clear();
        return FIdCodice;
    }

    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t) override {}
    void set_xf_fill(size_t) override {}
    void set_xf_border(size_t) override {}
    void set_xf_protection(size_t) override {}
    void set_xf_number_format(size_t id) override { FIdXf = id; }
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t) override {}
    void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
    size_t commit_cell_xf() override {
        if (qint64(FFormatiCella.size()) >= kMaxCelle)
            throw TTroppeCelle();
        FFormatiCella.push_back(FIdXf);
        FIdXf = 0;
        return FFormatiCella.size() - 1;
    }
    size_t commit_cell_style_xf() override {
        FIdXf = 0;
        return 0;
    }
    size_t commit_dxf() override {
        FIdXf = 0;
        return 0;
    }

    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    size_t commit_cell_style() override { return 0; }

    // Whether the cell format `xf` shows its number as a date: a format code of the file, or
    // one of the built-in date formats of XLSX (14-17 and 22; 18-21 are times of day).
    bool data(size_t xf) const {
        if (xf >= FFormatiCella.size())
            return false;
        const size_t id = FFormatiCella[xf];
        if (const auto it = FCodiciData.find(id); it != FCodiciData.end())
            return it->second;
        return (id >= 14 && id <= 17) || id == 22;
    }

private:
    size_t FIdCodice = 0;
    std::string FCodice;
    std::unordered_map<size_t, bool> FCodiciData;
    size_t FIdXf = 0;
    // The number format of each cell format, by its index.
    std::vector<size_t> FFormatiCella;
};

class TImpostazioni : public ss::iface::import_global_settings {
public:
    void set_origin_date(int anno, int mese, int giorno) override {
        if (const QDate d(anno, mese, giorno); d.isValid())
            FOrigine = d;
    }
    void set_default_formula_grammar(ss::formula_grammar_t g) override { FGrammatica = g; }
    ss::formula_grammar_t get_default_formula_grammar() const override { return FGrammatica; }
    void set_character_set(orcus::character_set_t) override {}

    // The day of the serial number 0.
    QDate origine() const { return FOrigine; }

private:
    QDate FOrigine{1899, 12, 30};
    ss::formula_grammar_t FGrammatica = ss::formula_grammar_t::unknown;
};

// A cell address: letters then digits, "$" aside, after the sheet's name; -1 for a part
// missing.
std::optional<ss::src_address_t> indirizzo(std::string_view testo) {
    if (const size_t fine = testo.find_last_of("!."); fine != std::string_view::npos)
        testo.remove_prefix(fine + 1);
    size_t i = 0;
    const auto dollaro = [&] {
        if (i < testo.size() && testo[i] == '$')
            ++i;
    };
    dollaro();
    const size_t lettere = i;
    qint64 colonna = 0;
    for (; i < testo.size() && std::isalpha(static_cast<unsigned char>(testo[i])); ++i) {
        colonna = colonna * 26 + std::toupper(static_cast<unsigned char>(testo[i])) - 'A' + 1;
        if (colonna > kColonneFoglio)
            return std::nullopt;
    }
    const bool conColonna = i > lettere;
    dollaro();
    const size_t cifre = i;
    qint64 riga = 0;
    for (; i < testo.size() && std::isdigit(static_cast<unsigned char>(testo[i])); ++i) {
        riga = riga * 10 + (testo[i] - '0');
        if (riga > kRigheFoglio)
            return std::nullopt;
    }
    const bool conRiga = i > cifre;
    if (i != testo.size() || (!conColonna && !conRiga) || (conRiga && riga == 0))
        return std::nullopt;
    return ss::src_address_t{0, conRiga ? ss::row_t(riga - 1) : -1,
                             conColonna ? ss::col_t(colonna - 1) : -1};
}

// Cell addresses as XLSX ("Ore!$A$1") and ODS ("$Ore.$A$1") write them; the sheet is not
// told apart (only the first is kept).
class TRiferimenti : public ss::iface::import_reference_resolver {
public:
    ss::src_address_t resolve_address(std::string_view testo) override {
        const std::optional<ss::src_address_t> a = indirizzo(testo);
        if (!a || a->row < 0 || a->column < 0)
            throw std::invalid_argument("invalid cell address: " + std::string(testo));
        return *a;
    }
    ss::src_range_t resolve_range(std::string_view testo) override {
        const size_t duepunti = testo.find(':');
        const std::string_view primo = testo.substr(0, duepunti);
        const std::string_view ultimo =
            duepunti == std::string_view::npos ? primo : testo.substr(duepunti + 1);
        std::optional<ss::src_address_t> a = indirizzo(primo);
        std::optional<ss::src_address_t> b = indirizzo(ultimo);
        if (!a || !b)
            throw std::invalid_argument("invalid cell range: " + std::string(testo));
        // A whole column ("A:A") or a whole row ("1:1").
        if (a->row < 0 || b->row < 0) {
            a->row = 0;
            b->row = kRigheFoglio - 1;
        }
        if (a->column < 0 || b->column < 0) {
            a->column = 0;
            b->column = kColonneFoglio - 1;
        }
        return {*a, *b};
    }
};

// What orcus reports of the whole workbook: the cells of the first sheet, their formats, and
// the count of the cells of every sheet against the bound.
class TRaccolta {
public:
    void conta() {
        if (++FContate > kMaxCelle)
            throw TTroppeCelle();
    }
    // A cell of the first sheet.
    void aggiungi(ss::row_t riga, ss::col_t colonna, TCellaFoglio cella, qint64 stringa = -1) {
        conta();
        celle.push_back({riga, colonna, std::move(cella), stringa});
    }

    std::vector<TCellaLetta> celle;
    // The cell format of a cell of the first sheet, by chiave().
    std::unordered_map<quint64, size_t> formati;

private:
    qint64 FContate = 0;
};

// A sheet: the first keeps its cells, the others are only counted.
class TFoglioLetto : public ss::iface::import_sheet {
public:
    TFoglioLetto(TRaccolta& raccolta, bool primo)
        : FRaccolta(raccolta), FPrimo(primo), FFormula(*this), FMatrice(*this) {}

    ss::iface::import_formula* get_formula() override { return &FFormula; }
    ss::iface::import_array_formula* get_array_formula() override { return &FMatrice; }

    void set_auto(ss::row_t r, ss::col_t c, std::string_view s) override {
        poni(r, c, testo(daUtf8(s)));
    }
    void set_string(ss::row_t r, ss::col_t c, ss::string_id_t s) override {
        poni(r, c, TCellaFoglio{TTipo::Testo}, s);
    }
    void set_value(ss::row_t r, ss::col_t c, double x) override { poni(r, c, numero(x)); }
    void set_bool(ss::row_t r, ss::col_t c, bool b) override { poni(r, c, logico(b)); }
    void set_date_time(ss::row_t r, ss::col_t c, int anno, int mese, int giorno, int, int,
                       double) override {
        TCellaFoglio cella;
        cella.data = QDate(anno, mese, giorno);
        if (cella.data.isValid()) {
            cella.tipo = TTipo::Data;
        } else {
            cella = testo(QStringLiteral("%1-%2-%3").arg(anno).arg(mese).arg(giorno));
        }
        poni(r, c, std::move(cella));
    }
    void set_format(ss::row_t r, ss::col_t c, size_t xf) override {
        if (!FPrimo || xf == 0)
            return;
        if (qint64(FRaccolta.formati.size()) >= kMaxCelle)
            throw TTroppeCelle();
        FRaccolta.formati[chiave(r, c)] = xf;
    }
    // Formats of whole ranges (ODS columns) tell no dates: ODS cells carry their own type.
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    void fill_down_cells(ss::row_t riga, ss::col_t colonna, ss::row_t quante) override {
        if (!FPrimo) {
            for (ss::row_t i = 0; i < quante; ++i)
                FRaccolta.conta();
            return;
        }
        const std::vector<TCellaLetta>& celle = FRaccolta.celle;
        const auto it = std::find_if(celle.rbegin(), celle.rend(), [&](const TCellaLetta& x) {
            return x.riga == riga && x.colonna == colonna;
        });
        if (it == celle.rend())
            return;
        const TCellaLetta origine = *it;
        for (ss::row_t i = 1; i <= quante; ++i)
            poni(riga + i, colonna, origine.cella, origine.stringa);
    }
    ss::range_size_t get_sheet_size() const override { return {kRigheFoglio, kColonneFoglio}; }

    void poni(ss::row_t riga, ss::col_t colonna, TCellaFoglio cella, qint64 stringa = -1) {
        if (FPrimo)
            FRaccolta.aggiungi(riga, colonna, std::move(cella), stringa);
        else
            FRaccolta.conta();
    }

private:
    // A formula's cached result, when the file has one.
    class TFormula : public ss::iface::import_formula {
    public:
        explicit TFormula(TFoglioLetto& foglio) : FFoglio(foglio) {}
        void set_position(ss::row_t r, ss::col_t c) override {
            FRiga = r;
            FColonna = c;
            FRisultato.reset();
        }
        void set_formula(ss::formula_grammar_t, std::string_view) override {}
        void set_shared_formula_index(size_t) override {}
        void set_result_string(std::string_view s) override { FRisultato = testo(daUtf8(s)); }
        // NaN stands for a result the file does not have.
        void set_result_value(double x) override {
            if (std::isfinite(x))
                FRisultato = numero(x);
            else
                FRisultato.reset();
        }
        void set_result_bool(bool b) override { FRisultato = logico(b); }
        void set_result_empty() override { FRisultato.reset(); }
        void commit() override {
            if (FRisultato)
                FFoglio.poni(FRiga, FColonna, std::move(*FRisultato));
            FRisultato.reset();
        }

    private:
        TFoglioLetto& FFoglio;
        ss::row_t FRiga = 0;
        ss::col_t FColonna = 0;
        std::optional<TCellaFoglio> FRisultato;
    };

    // The cached results of an array formula, placed from its range's first cell.
    class TMatrice : public ss::iface::import_array_formula {
    public:
        explicit TMatrice(TFoglioLetto& foglio) : FFoglio(foglio) {}
        void set_range(const ss::range_t& r) override { FInizio = r.first; }
        void set_formula(ss::formula_grammar_t, std::string_view) override {}
        void set_result_string(ss::row_t r, ss::col_t c, std::string_view s) override {
            poni(r, c, testo(daUtf8(s)));
        }
        void set_result_value(ss::row_t r, ss::col_t c, double x) override {
            if (std::isfinite(x))
                poni(r, c, numero(x));
        }
        void set_result_bool(ss::row_t r, ss::col_t c, bool b) override { poni(r, c, logico(b)); }
        void set_result_empty(ss::row_t, ss::col_t) override {}
        void commit() override {}

    private:
        void poni(ss::row_t r, ss::col_t c, TCellaFoglio cella) {
            FFoglio.poni(FInizio.row + r, FInizio.column + c, std::move(cella));
        }

        TFoglioLetto& FFoglio;
        ss::address_t FInizio{0, 0};
    };

    TRaccolta& FRaccolta;
    const bool FPrimo;
    TFormula FFormula;
    TMatrice FMatrice;
};

class TFabbrica : public ss::iface::import_factory {
public:
    ss::iface::import_global_settings* get_global_settings() override { return &FImpostazioni; }
    ss::iface::import_shared_strings* get_shared_strings() override { return &FStringhe; }
    ss::iface::import_styles* get_styles() override { return &FStili; }
    ss::iface::import_reference_resolver*
    get_reference_resolver(ss::formula_ref_context_t) override {
        return &FRiferimenti;
    }
    ss::iface::import_sheet* append_sheet(ss::sheet_t, std::string_view nome) override {
        FFogli.push_back(std::make_unique<TFoglioLetto>(FRaccolta, FFogli.empty()));
        FNomi.emplace_back(nome);
        return FFogli.back().get();
    }
    ss::iface::import_sheet* get_sheet(std::string_view nome) override {
        const auto it = std::find(FNomi.begin(), FNomi.end(), nome);
        return it == FNomi.end() ? nullptr : FFogli[size_t(it - FNomi.begin())].get();
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t indice) override {
        return indice >= 0 && size_t(indice) < FFogli.size() ? FFogli[size_t(indice)].get()
                                                             : nullptr;
    }
    void finalize() override {}

    TRaccolta& raccolta() { return FRaccolta; }
    const TStringhe& stringhe() const { return FStringhe; }
    const TStili& stili() const { return FStili; }
    const TImpostazioni& impostazioni() const { return FImpostazioni; }

private:
    TImpostazioni FImpostazioni;
    TStringhe FStringhe;
    TStili FStili;
    TRiferimenti FRiferimenti;
    TRaccolta FRaccolta;
    std::vector<std::unique_ptr<TFoglioLetto>> FFogli;
    std::vector<std::string> FNomi;
};

// The XML of the entry `nome` of the zip; empty when there is none.
QByteArray voceXml(const std::vector<TVoceZip>& voci, std::string_view nome) {
    const QByteArray* dati = voce(voci, nome);
    return dati ? *dati : QByteArray();
}

// Why an XML part of the archive is not well formed; none when all are. Some malformed XML
// stops orcus 0.17's parser on an assertion, that is, ends the program: so it is given only
// XML that reads here.
std::optional<QString> xmlDanneggiato(const std::vector<TVoceZip>& voci) {
    for (const TVoceZip& v : voci) {
        if (!v.nome.endsWith(".xml") && !v.nome.endsWith(".rels"))
            continue;
        // XML never holds a NUL; orcus would stop reading there.
        QString errore;
        if (v.dati.contains('\0')) {
            errore = QStringLiteral("un carattere nullo");
        } else {
            QXmlStreamReader xml(v.dati);
            xml.setNamespaceProcessing(false);
            while (!xml.atEnd())
                xml.readNext();
            if (xml.hasError())
                errore = xml.errorString();
        }
        if (!errore.isEmpty())
            return QStringLiteral("l'elemento %1 dell'archivio zip non è XML valido (%2)")
                .arg(QString::fromUtf8(v.nome), errore);
    }
    return std::nullopt;
}

// The part of the first sheet of an XLSX workbook: the first sheet of xl/workbook.xml, through
// its relationship. Empty when not found.
QString parteDelPrimoFoglio(const std::vector<TVoceZip>& voci) {
    QString id;
    QXmlStreamReader workbook(voceXml(voci, "xl/workbook.xml"));
    while (id.isEmpty() && workbook.readNext() != QXmlStreamReader::Invalid && !workbook.atEnd()) {
        if (workbook.isStartElement() && workbook.name() == u"sheet") {
            for (const QXmlStreamAttribute& a : workbook.attributes()) {
                if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                    id = a.value().toString();
            }
        }
    }
    QXmlStreamReader rels(voceXml(voci, "xl/_rels/workbook.xml.rels"));
    while (!id.isEmpty() && rels.readNext() != QXmlStreamReader::Invalid && !rels.atEnd()) {
        if (rels.isStartElement() && rels.name() == u"Relationship" &&
            rels.attributes().value(QLatin1String("Id")) == id) {
            const QString destinazione =
                rels.attributes().value(QLatin1String("Target")).toString();
            return destinazione.startsWith(u'/')
                       ? QDir::cleanPath(destinazione.mid(1))
                       : QDir::cleanPath(QStringLiteral("xl/") + destinazione);
        }
    }
    return {};
}

// The cells of the first sheet of an XLSX file that hold an inline string (t="inlineStr"),
// which orcus 0.17 passes over. Their text is that of the <t> elements of <is>, phonetic runs
// aside. Throws std::runtime_error when the sheet's XML is not well formed.
void leggiTestiInLinea(const std::vector<TVoceZip>& voci, TRaccolta& raccolta) {
    const QString parte = parteDelPrimoFoglio(voci);
    if (parte.isEmpty())
        return;
    const QByteArray foglio = voceXml(voci, parte.toStdString());
    if (!foglio.contains("inlineStr"))
        return;
    QXmlStreamReader xml(foglio);
    ss::row_t riga = -1;
    ss::col_t colonna = -1;
    bool inLinea = false;
    bool fonetica = false;
    bool inTesto = false;
    QString contenuto;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes attributi = xml.attributes();
            if (xml.name() == u"row") {
                bool ok = false;
                const int r = attributi.value(QLatin1String("r")).toInt(&ok);
                riga = ok && r > 0 ? r - 1 : riga + 1;
                colonna = -1;
            } else if (xml.name() == u"c") {
                const std::optional<ss::src_address_t> a =
                    indirizzo(attributi.value(QLatin1String("r")).toString().toStdString());
                if (a && a->row >= 0 && a->column >= 0) {
                    riga = a->row;
                    colonna = a->column;
                } else {
                    ++colonna;
                }
                inLinea = attributi.value(QLatin1String("t")) == u"inlineStr";
                contenuto.clear();
            } else if (xml.name() == u"rPh") {
                fonetica = true;
            } else if (xml.name() == u"t") {
                inTesto = inLinea && !fonetica;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (xml.name() == u"rPh") {
                fonetica = false;
            } else if (xml.name() == u"t") {
                inTesto = false;
            } else if (xml.name() == u"c" && inLinea) {
                inLinea = false;
                if (!contenuto.isEmpty())
                    raccolta.aggiungi(riga, colonna, testo(std::move(contenuto)));
                contenuto.clear();
            }
            break;
        case QXmlStreamReader::Characters:
            if (inTesto)
                contenuto += xml.text();
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        throw std::runtime_error(xml.errorString().toStdString());
}

// The day a serial number stands for, counted from `origine`; none past the year 9999.
std::optional<QDate> giorno(double seriale, const QDate& origine) {
    if (!std::isfinite(seriale) || seriale < 0 || seriale >= 2'958'466)
        return std::nullopt;
    return origine.addDays(qint64(std::floor(seriale)));
}

// The cells of the first sheet laid out in rows. An empty string reads as an empty cell.
// Throws TTroppeCelle when the rows would hold more than kMaxCelle cells; none with
// `problema` set when a cell lies outside a sheet or names a string that is not there.
std::optional<std::vector<TRigaFoglio>> impagina(TFabbrica& fabbrica, bool dateDaFormato,
                                                 QString& problema) {
    std::vector<TCellaLetta>& celle = fabbrica.raccolta().celle;
    const std::vector<QString>& stringhe = fabbrica.stringhe().stringhe();
    std::stable_sort(celle.begin(), celle.end(), [](const TCellaLetta& a, const TCellaLetta& b) {
        return a.riga != b.riga ? a.riga < b.riga : a.colonna < b.colonna;
    });
    qint64 totale = 0;
    for (size_t i = 0; i < celle.size(); ++i) {
        const TCellaLetta& c = celle[i];
        if (c.riga < 0 || c.colonna < 0 || c.riga >= kRigheFoglio || c.colonna >= kColonneFoglio) {
            problema = QStringLiteral("una cella è fuori dai limiti di un foglio");
            return std::nullopt;
        }
        if (c.stringa >= qint64(stringhe.size())) {
            problema = QStringLiteral("una cella rimanda a un testo che non c'è");
            return std::nullopt;
        }
        const bool ultimaDellaRiga = i + 1 == celle.size() || celle[i + 1].riga != c.riga;
        if (ultimaDellaRiga)
            totale += c.colonna + 1;
    }
    if (totale > kMaxCelle)
        throw TTroppeCelle();

    std::vector<TRigaFoglio> righe;
    if (!celle.empty())
        righe.resize(size_t(celle.back().riga) + 1);
    for (TCellaLetta& c : celle) {
        if (c.stringa >= 0)
            c.cella.testo = stringhe[size_t(c.stringa)];
        if (c.cella.tipo == TTipo::Testo && c.cella.testo.isEmpty())
            c.cella.tipo = TTipo::Vuota;
        if (dateDaFormato && c.cella.tipo == TTipo::Numero) {
            const auto f = fabbrica.raccolta().formati.find(chiave(c.riga, c.colonna));
            if (f != fabbrica.raccolta().formati.end() && fabbrica.stili().data(f->second)) {
                if (const std::optional<QDate> d =
                        giorno(c.cella.numero, fabbrica.impostazioni().origine())) {
                    c.cella.tipo = TTipo::Data;
                    c.cella.data = *d;
                }
            }
        }
        TRigaFoglio& riga = righe[size_t(c.riga)];
        if (riga.size() <= size_t(c.colonna))
            riga.resize(size_t(c.colonna) + 1);
        // The last value for a cell wins (a formula's result over the value before it).
        riga[size_t(c.colonna)] = std::move(c.cella);
    }
    for (TRigaFoglio& riga : righe) {
        while (!riga.empty() && riga.back().tipo == TTipo::Vuota)
            riga.pop_back();
    }
    togliRigheVuoteFinali(righe);
    return righe;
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
    if (const std::optional<QString> problema = xmlDanneggiato(voci)) {
        rifiuto.motivo = *problema;
        return rifiuta();
    }
    return voci;
}

std::optional<TFoglio> leggiArchivio(const QByteArray& dati, const QString& percorso,
                                     QString& errore) {
    TFoglio foglio;
    TFabbrica fabbrica;
    try {
        TFormatoZip formato = TFormatoZip::Nessuno;
        const std::optional<std::vector<TVoceZip>> voci =
            vociDelFoglio(dati, percorso, formato, errore);
        if (!voci)
            return std::nullopt;
        foglio.formato =
            formato == TFormatoZip::Xlsx ? QStringLiteral("XLSX") : QStringLiteral("ODS");
        const QByteArray memorizzato = archivioMemorizzato(*voci);
        const std::string_view flusso(memorizzato.constData(), size_t(memorizzato.size()));
        if (formato == TFormatoZip::Xlsx) {
            orcus::orcus_xlsx filtro(&fabbrica);
            filtro.read_stream(flusso);
            leggiTestiInLinea(*voci, fabbrica.raccolta());
        } else {
            orcus::orcus_ods filtro(&fabbrica);
            filtro.read_stream(flusso);
        }
        QString problema;
        std::optional<std::vector<TRigaFoglio>> righe =
            impagina(fabbrica, formato == TFormatoZip::Xlsx, problema);
        if (!righe) {
            errore = danneggiato(percorso, problema);
            return std::nullopt;
        }
        foglio.righe = std::move(*righe);
    } catch (const TTroppeCelle&) {
        errore = troppeCelle(percorso);
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        errore = QStringLiteral("Il file %1 è troppo grande: la memoria non basta per leggerlo.")
                     .arg(nomeFile(percorso));
        return std::nullopt;
    } catch (const std::exception& e) {
        errore = danneggiato(percorso, QStringLiteral("il contenuto %1 non si può interpretare "
                                                      "(%2)")
                                           .arg(foglio.formato, QString::fromUtf8(e.what())));
        return std::nullopt;
    }
    return foglio;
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
    const QString testo = decodifica(dati);
    const char16_t sep = separatore(testo).unicode();
    TFoglio foglio;
    foglio.formato = QStringLiteral("CSV");

    TRigaFoglio riga;
    QString cella;
    // Empty cells after the last one written: added only when another follows.
    qsizetype vuote = 0;
    qint64 celle = 0;
    const auto chiudiCella = [&] {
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
        foglio.righe.push_back(std::move(riga));
        riga.clear();
    };

    const qsizetype n = testo.size();
    qsizetype i = 0;
    qsizetype inizioRecord = 0;
    while (i < n && celle <= kMaxCelle && qint64(foglio.righe.size()) <= kMaxCelle) {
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

std::optional<TFoglio> leggi(const QString& percorso, qint64 limite, QString& errore) {
    QString causa;
    const std::optional<QByteArray> letto = leggiFileLimitato(percorso, limite, causa);
    if (!letto) {
        errore =
            QStringLiteral("Impossibile leggere il file %1: %2.").arg(nomeFile(percorso), causa);
        return std::nullopt;
    }
    return leggiDati(*letto, percorso, errore);
}

std::optional<TFoglio> leggiDati(const QByteArray& dati, const QString& percorso, QString& errore) {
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
    TFoglio foglio = leggiCsv(dati);
    qint64 celle = 0;
    for (const TRigaFoglio& riga : foglio.righe)
        celle += qint64(riga.size());
    if (celle > kMaxCelle || qint64(foglio.righe.size()) > kMaxCelle) {
        errore = troppeCelle(percorso);
        return std::nullopt;
    }
    return foglio;
}

} // namespace foglio
