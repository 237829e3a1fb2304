// The visible sheets of an XLSX workbook read from its zip entries (SpreadsheetML, ECMA-376):
// cells typed by their number formats, the 1904 date system, merges and hidden rows.

#pragma once

#include "presenze/model/importazione/foglio.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <functional>
#include <string_view>
#include <vector>

class QXmlStreamReader;
class TCostruttoreFoglio;

class TLettoreXlsx {
public:
    // The bytes of a zip entry by its name; null when there is none.
    using TVoce = std::function<const QByteArray*(std::string_view nome)>;

    // What a number format shows.
    struct TFormato {
        // DataOra: a date with its time of day ("dd/mm/yyyy hh:mm").
        enum class TGenere { Numero, Data, DataOra, Ora, Percentuale, Valuta, Codice };
        TGenere genere = TGenere::Numero;
        // Codice: the digits a number is padded to ("000": 3).
        int cifre = 0;
    };

    explicit TLettoreXlsx(TVoce voce) : FVoce(std::move(voce)) {}

    // The workbook's visible sheets. Throws TTroppeCelle, TFoglioDanneggiato, std::bad_alloc.
    TCartella leggi();

    // The format a code shows ("hh:mm", "[h]:mm", "0.00%", "000", "dd/mm/yyyy"…): its first
    // section, quoted text and escaped characters aside.
    static TFormato formatoDelCodice(QStringView codice);
    // The built-in format `id` of the XLSX standard.
    static TFormato formatoIncorporato(int id);

private:
    struct TFoglioElencato {
        QString nome;
        QString parte;
        bool nascosto = false;
    };
    const QByteArray& xml(const QString& parte) const;
    std::vector<TFoglioElencato> elencoFogli(QString& stringhe, QString& stili);
    void leggiStringhe(const QString& parte);
    void leggiStili(const QString& parte);
    void leggiFoglio(const QString& parte, TCostruttoreFoglio& costruttore);
    TCellaFoglio cella(QStringView tipo, int stile, const QString& valore, const QString& testo,
                       bool conValore) const;

    TVoce FVoce;
    QDate FOrigine{1899, 12, 30};
    std::vector<QString> FStringhe;
    // The format of each cell format (the "s" of a cell).
    std::vector<TFormato> FFormatiCella;
};
