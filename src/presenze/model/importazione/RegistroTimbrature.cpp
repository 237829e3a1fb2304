// The time clock's plain-text log: its lines split into employee, date and time, direction,
// within the bounds; what cannot be read is refused with the line and the reason.

#include "presenze/model/importazione/RegistroTimbrature.h"

#include "presenze/model/importazione/foglio.h"
#include "JSON/letturafile.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

namespace {

// Turns a clock's log into punches and a list of refused lines. The file entry point fetches the
// bytes within a size limit and passes them to leggiDati, which first judges the content as a
// whole (binary data, too many lines), then decodes it and walks it line by line. A failure of the
// whole gives no result and an Italian message, while a bad line only adds a refusal and the
// reading goes on. The recognition test at the end shares the decoder and the date parser with the
// reading, so both agree on what a punch line looks like.
QString nomeFile(const QString& percorso) {
    return QStringLiteral("\"%1\"").arg(QFileInfo(percorso).fileName());
}

// UTF-8 (a byte-order mark dropped), else Windows-1252.
QString testo(const QByteArray& dati) {
    // The mark goes before either decoding, since Windows-1252 would turn its three bytes into
    // characters in front of the first employee's key.
    const QByteArray corpo = dati.startsWith("\xEF\xBB\xBF") ? dati.mid(3) : dati;
    QStringDecoder utf8(QStringConverter::Utf8);
    QString t = utf8.decode(corpo);
    // One invalid sequence sends the whole content through Windows-1252; the two encodings are not
    // mixed within a file.
    return utf8.hasError() ? foglio::daWindows1252(corpo) : t;
}

// The number of the digits t[da, da + n); -1 when one is not a digit.
int cifre(QStringView t, qsizetype da, qsizetype n) {
    // The caller must have checked that t holds da + n characters. Only ASCII digits pass, and
    // with the two or four digits asked for here the int cannot overflow.
    int x = 0;
    for (qsizetype i = da; i < da + n; ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        x = x * 10 + (c - u'0');
    }
    return x;
}

// The date and minute of "yyyy-mm-dd hh:mm[:ss]" (or with "T" between them); the seconds
// dropped.
std::optional<std::pair<QDate, int>> dataOra(QStringView t) {
    // The length is tested first because the fixed positions after it are read without a bounds
    // check. Fixed positions also mean that "2024-3-5 8:07" is refused: each part needs its
    // leading zeros.
    if ((t.size() != 16 && t.size() != 19) || t[4] != u'-' || t[7] != u'-' ||
        (t[10] != u' ' && t[10] != u'T') || t[13] != u':' || (t.size() == 19 && t[16] != u':'))
        return std::nullopt;
    const int anno = cifre(t, 0, 4);
    const int mese = cifre(t, 5, 2);
    const int giorno = cifre(t, 8, 2);
    const int ore = cifre(t, 11, 2);
    const int minuti = cifre(t, 14, 2);
    // Seconds are checked although they are dropped: "08:07:59" gives 8 * 60 + 7 = 487, while
    // "08:07:75" refuses the whole field.
    const int secondi = t.size() == 19 ? cifre(t, 17, 2) : 0;
    if (anno < 0 || mese < 0 || giorno < 0 || ore < 0 || ore > 23 || minuti < 0 || minuti > 59 ||
        secondi < 0 || secondi > 59)
        return std::nullopt;
    // Month and day were only checked to be digits; QDate refuses dates such as 30 February.
    const QDate d(anno, mese, giorno);
    if (!d.isValid())
        return std::nullopt;
    return std::pair(d, ore * 60 + minuti);
}

} // namespace

std::optional<TRegistroTimbrature> TRegistroTimbrature::leggi(const QString& percorso,
                                                              qint64 limite, int colonnaVerso,
                                                              const TRegoleTimbrature& regole,
                                                              QString& errore) {
    QString causa;
    const std::optional<QByteArray> letto = leggiFileLimitato(percorso, limite, causa);
    if (!letto) {
        // The message carries the reader's reason and the bare file name, without its folder.
        errore =
            QStringLiteral("Impossibile leggere il file %1: %2.").arg(nomeFile(percorso), causa);
        return std::nullopt;
    }
    return leggiDati(*letto, percorso, colonnaVerso, regole, errore);
}

std::optional<TRegistroTimbrature>
TRegistroTimbrature::leggiDati(const QByteArray& dati, const QString& percorso, int colonnaVerso,
                               const TRegoleTimbrature& regole, QString& errore) {
    // A NUL byte is the sign of content that is not plain text. It is looked for in the raw bytes,
    // before any decoding work is spent on them.
    if (dati.contains('\0')) {
        errore = QStringLiteral("Il file %1 non è un registro di timbrature in testo.")
                     .arg(nomeFile(percorso));
        return std::nullopt;
    }
    // A last line without its line feed counts too: "a\nb" gives 1 + 1 and "a\nb\n" gives 2 + 0.
    // Blank and bad lines are included, so the limit bounds the refusals as well as the punches.
    const qint64 righe = dati.count('\n') + (dati.isEmpty() || dati.endsWith('\n') ? 0 : 1);
    if (righe > kMaxTimbrature) {
        errore = QStringLiteral("Il file %1 ha più di %2 righe: dividerlo e riprovare.")
                     .arg(nomeFile(percorso), QLocale(QLocale::Italian).toString(kMaxTimbrature));
        return std::nullopt;
    }
    const QString t = testo(dati);
    TRegistroTimbrature out;
    int riga = 0;
    // The fields below are views into t, so whatever is kept must be copied with toString(). The
    // line number rises before any skip, so it stays the 1-based position in the file even after
    // blank lines.
    for (QStringView linea : QStringTokenizer(t, u'\n')) {
        ++riga;
        if (linea.endsWith(u'\r'))
            linea.chop(1);
        if (linea.trimmed().isEmpty())
            continue;
        // Columns are reported from 1; 0 means the line as a whole.
        const auto rifiuta = [&](int colonna, QString contenuto, QString motivo) {
            out.FRifiuti.push_back({riga, colonna, std::move(contenuto), std::move(motivo)});
        };
        // Checked before splitting, and the text of the line is left out of the refusal so that an
        // enormous line is not stored.
        if (linea.size() > kMaxLunghezzaRiga) {
            rifiuta(0, QString(), QStringLiteral("Riga troppo lunga."));
            continue;
        }
        // The line is split untrimmed: a leading tab must give an empty first field, reported as a
        // missing employee, rather than shift the date into its place.
        const QList<QStringView> campi = linea.split(u'\t');
        const QString chiave = campi[0].trimmed().toString();
        if (campi.size() < 2) {
            rifiuta(0, linea.trimmed().toString(),
                    QStringLiteral("Non è una timbratura: mancano la data e l'ora."));
            continue;
        }
        if (chiave.isEmpty()) {
            rifiuta(1, QString(), QStringLiteral("Dipendente mancante."));
            continue;
        }
        const QStringView quando = campi[1].trimmed();
        const std::optional<std::pair<QDate, int>> dOra = dataOra(quando);
        if (!dOra) {
            rifiuta(2, quando.toString(),
                    QStringLiteral("Data e ora non valide (attese come "
                                   "aaaa-mm-gg hh:mm:ss)."));
            continue;
        }
        TVerso verso = TVerso::Nessuno;
        if (colonnaVerso >= 0) {
            // A line too short to have the column reads as an empty code, which verso() answers
            // with Nessuno; an unknown code answers with no value. The two are refused with
            // different reasons.
            const QString codice =
                colonnaVerso < campi.size() ? campi[colonnaVerso].trimmed().toString() : QString();
            const std::optional<TVerso> v = regole.verso(codice);
            if (v == TVerso::Nessuno) {
                rifiuta(colonnaVerso + 1, codice, QStringLiteral("Verso mancante."));
                continue;
            }
            if (!v) {
                rifiuta(colonnaVerso + 1, codice, QStringLiteral("Verso non riconosciuto."));
                continue;
            }
            verso = *v;
        }
        out.FTimbrature.push_back({chiave, dOra->first, dOra->second, verso, riga});
    }
    // Refusals alone are not a result: a returned log holds at least one punch.
    if (out.FTimbrature.empty()) {
        errore = QStringLiteral("Il file %1 non contiene timbrature leggibili (una riga per "
                                "timbratura: dipendente, data e ora, separati da tabulazione).")
                     .arg(nomeFile(percorso));
        return std::nullopt;
    }
    return out;
}

bool TRegistroTimbrature::eRegistro(const QByteArray& dati) {
    // Only the first 4096 bytes are decoded, whatever the file's size. UTF-8 uses at most four
    // bytes a character, so an opening line of the longest accepted length still fits.
    const QString t = testo(dati.left(kMaxLunghezzaRiga * 4));
    for (QStringView linea : QStringTokenizer(t, u'\n')) {
        if (linea.trimmed().isEmpty())
            continue;
        const QList<QStringView> campi = linea.split(u'\t');
        // The first line with content decides alone, so a heading line makes the answer false. The
        // direction is not looked at.
        return campi.size() >= 2 && !campi[0].trimmed().isEmpty() &&
               dataOra(campi[1].trimmed()).has_value();
    }
    return false;
}
