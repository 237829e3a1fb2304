// The visible sheets of an ODS workbook read from its content.xml (OpenDocument 1.3): cells by
// their value types, repeated and covered cells, merges, hidden sheets and rows.

#pragma once

#include "presenze/model/importazione/foglio.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

class QXmlStreamAttributes;
class QXmlStreamReader;
class TCostruttoreFoglio;

class TLettoreOds {
public:
    // `contenuto` and `stili`, the bytes of content.xml and styles.xml (null when there is
    // none), must outlive the reader.
    explicit TLettoreOds(const QByteArray& contenuto, const QByteArray* stili = nullptr)
        : FContenuto(contenuto), FStili(stili) {}

    // The workbook's visible sheets. Throws TTroppeCelle, TFoglioDanneggiato, std::bad_alloc.
    TCartella leggi();

    // The hours of an ODF duration ("PT07H30M00S", "P1DT06H"); none when it is not one.
    static std::optional<double> oreDellaDurata(QStringView durata);

private:
    void leggiStili(QXmlStreamReader& x);
    void leggiTabella(QXmlStreamReader& x, TCostruttoreFoglio& costruttore);
    void leggiRiga(QXmlStreamReader& x, TCostruttoreFoglio& costruttore, qint64& riga);
    // The cell the reader is at, with its attributes `a`; leaves the reader at its end.
    TCellaFoglio cella(QXmlStreamReader& x, const QXmlStreamAttributes& a);

    const QByteArray& FContenuto;
    const QByteArray* FStili;
    // The automatic table styles that hide their sheet.
    QSet<QString> FStiliNascosti;
    // The automatic cell styles with a number format: style → format.
    QHash<QString, QString> FFormatiStile;
    // The number formats that show a percentage or an amount.
    QHash<QString, TCellaFoglio::TTipo> FFormatiNumero;
};
