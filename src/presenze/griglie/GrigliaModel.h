// What both attendance grids share: the model the view and the delegate read (fixed parts,
// sizes, painted cells), the month's calendar and the colours and texts of cells.

#pragma once

#include "presenze/model/dipendentecompatto.h"
#include "presenze/model/scritturaore.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDate>
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class TDocumentoPresenze;
class TObjDipendente;

// Colours of the platform that the attendance grids use.
struct TColoriSistema {
    QColor menu;        // locked employees' day cells
    QColor evidenziato; // the selected employee's fixed cells, selected cells
    QColor pulsante;    // fixed cells
    QColor normale;     // background of normal cells
    QColor testo;       // text of normal and fixed cells
    QColor bordoAttivo; // the workable-hours row of the per-employee grid

    static TColoriSistema daPalette();
};

// Background, text colour and weight of one cell.
struct TColoreCella {
    QColor sfondo;
    QColor testo;
    bool grassetto = false;
};

// Hours as a cell shows them: two decimals with a decimal comma, empty for 0 or less.
QString testoOre(double ore);
// A count of days: no decimals, empty for 0.
QString testoConteggio(int n);

// What the grid view (TGrigliaPresenzeView) and its delegate need of a model: the fixed rows
// and columns, the least sizes, one call per painted cell, the texts to measure, the font
// and the platform's colours. Also what both grids share: the document they follow, the
// month's calendar (one column per day after the fixed ones) and what the colours of a day
// cell need of an employee.
class TGrigliaModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TGrigliaModel(QObject* parent = nullptr);

    // The document the grid shows (not owned; nullptr: none). The grid follows the signals of
    // its owner and is emptied when the owner goes.
    void setDocumento(TDocumentoPresenze* documento);
    TDocumentoPresenze* documento() const { return FDocumento; }
    // Empties the grid: no rows, no columns.
    virtual void clear() = 0;

    // The month shown: its first day (invalid when none) and its number of days (0 when none).
    QDate inizioMese() const { return FInizio; }
    int giorni() const { return FGiorni; }
    // Day `giorno` (1 .. giorni()) of the month: its day of the week (1 = Monday .. 7 =
    // Sunday), its column header ("ddd dd" in Italian), whether it is a Saturday or Sunday.
    int giornoSettimana(int giorno) const { return FGiornoSettimana[std::size_t(giorno - 1)]; }
    const QString& intestazioneGiorno(int giorno) const {
        return FIntestazioni[std::size_t(giorno - 1)];
    }
    bool isFineSettimana(int giorno) const { return giornoSettimana(giorno) >= Qt::Saturday; }

    // The write operation that cells are written through (not owned; nullptr: the grid is
    // read only).
    // The write operation; during its gestures the announcements of changed cells are held
    // back and told at the gesture's end, those of adjacent cells as one range.
    void setScrittore(TScritturaOre* scrittore);
    TScritturaOre* scrittore() const { return FScrittore; }

    // --- Cells as gestures and the clipboard address them ---------------------------------
    // What a cell that takes hours is: employee (in document order), causale code (0 for
    // the workable hours, and for a row that shows no causale yet) and day.
    struct TIndirizzoCella {
        int dipendente = -1;
        int causale = 0;
        int giorno = 0;
    };
    // None for the cells that take no hours (headers, totals, fixed rows).
    virtual std::optional<TIndirizzoCella> indirizzo(int ARow, int ACol) const = 0;
    virtual QString testoCella(int ARow, int ACol) const = 0;
    // The hours of a cell that holds hours; none for the others.
    virtual std::optional<double> oreCella(int ARow, int ACol) const = 0;
    // Why hours cannot land on a cell, by where it lies; empty when they can.
    virtual QString motivoFuori(int ARow, int ACol) const = 0;
    // Why `ore` may not be written into a cell: its employee, its day, its contract; empty
    // when they may.
    QString motivoRifiuto(int ARow, int ACol, double ore) const;
    // The cell as a message names it ("Rossi Mario, giorno 7").
    virtual QString nomeCella(int ARow, int ACol) const = 0;
    // Hours filled into a cell (hour buttons, fills, paste, Delete) through the write
    // operation, which refuses what it must.
    void scriviOre(int ARow, int ACol, double ore);
    // Ahead of writes to the cells of rows r0..r1 and columns c0..c1: the trees of their
    // employees parsed at once on every core rather than one by one at each first write.
    void preparaScrittura(int r0, int r1, int c0, int c1);
    // A typed text: hours written by the grid's rules for typed values; a text that is not
    // hours is told and nothing changes.
    void grCellValidate(int ARow, int ACol, const QString& Value);
    // Hours into a cell by the rules `regole`, as one gesture.
    void setOreToCell(int ARow, int ACol, double Ore, TRegoleGriglia regole);

    // Every role from cella(); the edit role of an hours cell is the number of hours; the
    // accessible text from nomeAccessibile(), the accessible description and the tooltip
    // from descrizioneCella().
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // What a screen reader reads for a cell: by default its text.
    virtual QString nomeAccessibile(int ARow, int ACol) const { return cella(ARow, ACol).testo; }
    // What the cell's colours say, in words; empty by default.
    virtual QString descrizioneCella(int, int) const { return {}; }
    // An edit of an editable cell goes to the write operation, which writes through the
    // document's owner; the cell then follows the owner's signal.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Everything a painted cell needs, in one call.
    struct TCella {
        QString testo;
        TColoreCella colore;
        Qt::Alignment allineamento;
    };
    // Receives one text to measure with its row and weight.
    using TMisura = std::function<void(int ARow, const QString& testo, bool grassetto)>;

    virtual int righeFisse() const = 0;
    virtual int colonneFisse() const = 0;
    // Least width of a column, height of a row (pixels).
    virtual int larghezzaMinima(int ACol) const = 0;
    virtual int altezzaRiga(int ARow) const = 0;
    virtual TCella cella(int ARow, int ACol) const = 0;
    // The texts a view measures to fit column ACol over rows ARow0..ARow1.
    virtual void testiDaMisurare(int ACol, int ARow0, int ARow1, const TMisura& misura) const = 0;
    // Selected cells are drawn in the highlight colour.
    virtual bool evidenziaSelezione() const { return true; }

    bool isFissa(int ARow, int ACol) const { return ARow < righeFisse() || ACol < colonneFisse(); }

    virtual void setColoriSistema(const TColoriSistema& colori);
    const TColoriSistema& coloriSistema() const { return FColori; }
    // The grid's font; bold cells use its bold variant.
    void setFont(const QFont& font);

protected:
    // The owner's announcements (see TDocumentoPresenze).
    virtual void documentoInSostituzione() = 0;
    virtual void documentoSostituito() = 0;
    virtual void oreGiornoModificate(int dipendente, int giorno) = 0;
    virtual void causaliDipendenteModificate(int dipendente) = 0;
    virtual void datiDipendenteModificati(int dipendente) = 0;

    // dataChanged for rows r0..r1 and columns c0..c1, now or, during a gesture, at its end.
    void annuncia(int r0, int c0, int r1, int c1);
    // What was held back is dropped (the model is reset).
    void dimenticaAnnunci() { FRinviati.clear(); }

    TDocumentoPresenze* FDocumento = nullptr;
    // The document's editable period, as the grid was built.
    std::optional<TPeriodoModificabile> FPeriodo;

    // The month shown from `inizio` (an invalid date: none), with its calendar.
    void impostaMese(const QDate& inizio);
    // Column `ACol` holds a day of the month: the day columns follow the fixed ones.
    bool isColonnaGiorno(int ACol) const {
        const int fisse = colonneFisse();
        return ACol >= fisse && ACol < fisse + FGiorni;
    }

    // What the colours of an employee's day cells need, computed on first use. Bit d-1 of a
    // mask stands for day d.
    struct TColoriDipendente {
        std::uint32_t festivi = 0;     // holidays
        std::uint32_t sbilanciati = 0; // ordinary hours that do not balance
        bool bloccato = false;         // payslip issued
        bool valido = false;
    };
    static std::uint32_t bitGiorno(int giorno) { return std::uint32_t(1) << (giorno - 1); }
    // The days of the month that the employee's plan makes holidays.
    std::uint32_t giorniFestivi(const TDipendenteCompatto& o) const;
    // The days of the month whose ordinary hours do not balance with the workable ones.
    std::uint32_t giorniSbilanciati(const TDipendenteCompatto& o) const;
    // The employee's payslip was issued: the hours are locked.
    static bool isBloccato(const TDipendenteCompatto& o);
    // What the colours of a day cell say, in words; `festivo` wins over Saturday and Sunday,
    // which win over `sbilanciato`.
    QString descrizioneGiorno(int giorno, bool bloccato, bool festivo, bool sbilanciato) const;

    // The fixed colours of day cells.
    static inline const QColor kBianco{0xFF, 0xFF, 0xFF};
    static inline const QColor kNero{0x00, 0x00, 0x00};
    static inline const QColor kGrigio{0x80, 0x80, 0x80};
    static inline const QColor kBlu{0x00, 0x00, 0xFF};
    static inline const QColor kRosso{0xFF, 0x00, 0x00};
    static inline const QColor kVerde{0x00, 0x80, 0x00};

    // Where column `ACol` lies, for a message: "giorno 7", "colonna 2", "oltre l'ultimo giorno".
    QString posizioneColonna(int ACol) const;
    // The cell as the write operation addresses it; none for a cell that takes no hours.
    virtual std::optional<TCellaOre> cellaOre(int ARow, int ACol) const = 0;
    // The grid's rules for typed and for filled hours.
    virtual TRegoleGriglia regoleDigitate() const = 0;
    virtual TRegoleGriglia regoleRiempite() const = 0;
    bool haScrittura() const { return FScrittore != nullptr; }
    const QFont& fontNormale() const { return FFont; }
    const QFont& fontGrassetto() const { return FFontGrassetto; }

private:
    QDate FInizio;
    int FGiorni = 0;
    std::vector<int> FGiornoSettimana;  // per day, 1 = Monday .. 7 = Sunday
    std::vector<QString> FIntestazioni; // per day, "ddd dd"
    std::vector<QMetaObject::Connection> FConnessioni;
    void annunciaRinviati();

    TScritturaOre* FScrittore = nullptr;
    std::vector<QMetaObject::Connection> FConnessioniScrittore;
    // During a gesture: per column range, the row ranges held back (first row to last),
    // adjoining ones joined.
    bool FInGesto = false;
    std::map<std::pair<int, int>, std::map<int, int>> FRinviati;
    TColoriSistema FColori = TColoriSistema::daPalette();
    QFont FFont;
    QFont FFontGrassetto;
};
