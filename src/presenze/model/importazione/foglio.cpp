// A client's file of hours read: CSV decoded and split on the separator it uses, XLSX and ODS
// checked as zips and read through orcus cell by cell within a bound, the first sheet only.

#include "presenze/model/importazione/foglio.h"

#include "JSON/letturafile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <exception>
#include <new>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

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
// Zip index

// An entry of a zip's central directory.
struct TVoceZip {
    QByteArray nome;
    quint16 metodo = 0;
    quint32 compresso = 0;
    quint32 decompresso = 0;
    quint32 intestazione = 0;
};

quint16 a16(const QByteArray& dati, qsizetype pos) {
    return qFromLittleEndian<quint16>(dati.constData() + pos);
}

quint32 a32(const QByteArray& dati, qsizetype pos) {
    return qFromLittleEndian<quint32>(dati.constData() + pos);
}

// The entries of the zip's central directory, found as orcus finds it: the last end record
// of the file points to it, and it goes on while records follow. None when there is no end
// record or the directory runs past the file.
std::optional<std::vector<TVoceZip>> indiceZip(const QByteArray& dati) {
    constexpr qsizetype kFine = 22;
    constexpr qsizetype kVoce = 46;
    qsizetype fine = -1;
    // The end record closes the file but for its comment, 64 KiB at most.
    for (qsizetype i = dati.size() - kFine; i >= 0 && i >= dati.size() - kFine - 0xFFFF; --i) {
        if (a32(dati, i) == 0x06054b50) {
            fine = i;
            break;
        }
    }
    if (fine < 0)
        return std::nullopt;
    std::vector<TVoceZip> voci;
    qsizetype pos = a32(dati, fine + 16);
    while (pos + kVoce <= dati.size() && a32(dati, pos) == 0x02014b50) {
        TVoceZip voce;
        voce.metodo = a16(dati, pos + 10);
        voce.compresso = a32(dati, pos + 20);
        voce.decompresso = a32(dati, pos + 24);
        voce.intestazione = a32(dati, pos + 42);
        const qsizetype lNome = a16(dati, pos + 28);
        if (pos + kVoce + lNome > dati.size())
            return std::nullopt;
        voce.nome = dati.mid(pos + kVoce, lNome);
        voci.push_back(std::move(voce));
        pos += kVoce + lNome + a16(dati, pos + 30) + a16(dati, pos + 32);
    }
    if (voci.empty())
        return std::nullopt;
    return voci;
}

// Where the data of an entry start, when its local header and its data are in the file.
std::optional<qsizetype> inizioDati(const QByteArray& dati, const TVoceZip& voce) {
    constexpr qsizetype kLocale = 30;
    const qsizetype pos = voce.intestazione;
    if (pos + kLocale > dati.size() || a32(dati, pos) != 0x04034b50)
        return std::nullopt;
    const qsizetype inizio = pos + kLocale + a16(dati, pos + 26) + a16(dati, pos + 28);
    if (inizio + qsizetype(voce.compresso) > dati.size())
        return std::nullopt;
    return inizio;
}

enum class TFormatoZip { Nessuno, Xlsx, Ods };

TFormatoZip formatoZip(const QByteArray& dati, const std::vector<TVoceZip>& voci,
                       const QString& estensione) {
    bool xlsx = false;
    bool ods = false;
    for (const TVoceZip& voce : voci) {
        if (voce.nome == "xl/workbook.xml") {
            xlsx = true;
        } else if (voce.nome == "mimetype" && voce.metodo == 0) {
            const std::optional<qsizetype> inizio = inizioDati(dati, voce);
            const QByteArray tipo =
                inizio ? dati.mid(*inizio, qsizetype(voce.compresso)).trimmed() : QByteArray();
            ods = tipo == "application/vnd.oasis.opendocument.spreadsheet" ||
                  tipo == "application/vnd.oasis.opendocument.spreadsheet-template";
        }
    }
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
QByteArray voceXml(const orcus::zip_archive& archivio, std::string_view nome) {
    std::vector<unsigned char> buf;
    if (!archivio.read_file_entry(nome, buf))
        return {};
    QByteArray xml(reinterpret_cast<const char*>(buf.data()), qsizetype(buf.size()));
    // orcus ends the buffer with a NUL, which XML never holds.
    if (const qsizetype nul = xml.indexOf('\0'); nul >= 0)
        xml.truncate(nul);
    return xml;
}

// Why an XML part of the archive is not whole and well formed; none when all are. orcus 0.17
// goes on with what it could not inflate (zeros), and some malformed XML stops its parser on
// an assertion, that is, ends the program: so it is given only XML that reads here.
std::optional<QString> xmlDanneggiato(const orcus::zip_archive& archivio) {
    for (size_t i = 0; i < archivio.get_file_entry_count(); ++i) {
        const std::string_view nome = archivio.get_file_entry_name(i);
        if (!nome.ends_with(".xml") && !nome.ends_with(".rels"))
            continue;
        std::vector<unsigned char> buf;
        archivio.read_file_entry(nome, buf);
        const auto* inizio = reinterpret_cast<const char*>(buf.data());
        const auto nul = std::find(buf.begin(), buf.end(), '\0');
        // The only NUL is the one orcus ends the buffer with.
        if (buf.empty() || nul + 1 != buf.end())
            return QStringLiteral("l'elemento %1 dell'archivio zip non si decomprime")
                .arg(daUtf8(nome));
        QXmlStreamReader xml(QByteArray::fromRawData(inizio, qsizetype(buf.size() - 1)));
        xml.setNamespaceProcessing(false);
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            return QStringLiteral("l'elemento %1 dell'archivio zip non è XML valido (%2)")
                .arg(daUtf8(nome), xml.errorString());
    }
    return std::nullopt;
}

// The part of the first sheet of an XLSX workbook: the first sheet of xl/workbook.xml, through
// its relationship. Empty when not found.
QString parteDelPrimoFoglio(const orcus::zip_archive& archivio) {
    QString id;
    QXmlStreamReader workbook(voceXml(archivio, "xl/workbook.xml"));
    while (id.isEmpty() && workbook.readNext() != QXmlStreamReader::Invalid && !workbook.atEnd()) {
        if (workbook.isStartElement() && workbook.name() == u"sheet") {
            for (const QXmlStreamAttribute& a : workbook.attributes()) {
                if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                    id = a.value().toString();
            }
        }
    }
    QXmlStreamReader rels(voceXml(archivio, "xl/_rels/workbook.xml.rels"));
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
void leggiTestiInLinea(const orcus::zip_archive& archivio, TRaccolta& raccolta) {
    const QString parte = parteDelPrimoFoglio(archivio);
    if (parte.isEmpty())
        return;
    const QByteArray foglio = voceXml(archivio, parte.toStdString());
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

std::optional<TFoglio> leggiArchivio(const QByteArray& dati, const QString& percorso,
                                     QString& errore) {
    const std::optional<std::vector<TVoceZip>> voci = indiceZip(dati);
    if (!voci) {
        errore = danneggiato(percorso, QStringLiteral("l'indice dell'archivio zip manca o è "
                                                      "incompleto (il file è troncato?)"));
        return std::nullopt;
    }
    qint64 decompresso = 0;
    for (const TVoceZip& voce : *voci) {
        // orcus copies a stored entry by its declared size: the two sizes must agree.
        if (!inizioDati(dati, voce) || (voce.metodo == 0 && voce.compresso != voce.decompresso)) {
            errore =
                danneggiato(percorso, QStringLiteral("l'elemento %1 dell'archivio zip è incompleto")
                                          .arg(QString::fromUtf8(voce.nome)));
            return std::nullopt;
        }
        decompresso += voce.decompresso;
    }
    if (decompresso > kMaxDecompresso) {
        errore = QStringLiteral("Il file %1 non si può leggere: decompresso occuperebbe %2, "
                                "oltre il limite di %3.")
                     .arg(nomeFile(percorso), dimensione(decompresso), dimensione(kMaxDecompresso));
        return std::nullopt;
    }

    const TFormatoZip formato = formatoZip(dati, *voci, QFileInfo(percorso).suffix().toLower());
    if (formato == TFormatoZip::Nessuno) {
        errore = nonLeggibile(percorso);
        return std::nullopt;
    }
    TFoglio foglio;
    foglio.formato = formato == TFormatoZip::Xlsx ? QStringLiteral("XLSX") : QStringLiteral("ODS");
    TFabbrica fabbrica;
    try {
        orcus::zip_archive_stream_blob blob(reinterpret_cast<const uint8_t*>(dati.constData()),
                                            size_t(dati.size()));
        orcus::zip_archive archivio(&blob);
        archivio.load();
        if (const std::optional<QString> problema = xmlDanneggiato(archivio)) {
            errore = danneggiato(percorso, *problema);
            return std::nullopt;
        }
        const std::string_view flusso(dati.constData(), size_t(dati.size()));
        if (formato == TFormatoZip::Xlsx) {
            orcus::orcus_xlsx filtro(&fabbrica);
            filtro.read_stream(flusso);
            leggiTestiInLinea(archivio, fabbrica.raccolta());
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
