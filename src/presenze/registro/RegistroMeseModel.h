// The rows of the "Registro del mese" window, their model and the filter the window shows
// them through.

#pragma once

#include "presenze/model/lotto/LottoAziende.h"
#include "registro/registrolavoro.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <functional>
#include <optional>
#include <vector>

// One company or productive unit in the month's register.
struct TRigaRegistro {
    int azienda = 0;
    int unita = -1; // as in the company list: -1 for the company itself
    QString descrizione;
    std::optional<TRiepilogoMese> riepilogo;
    TStatoLavoro stato = TStatoLavoro::DaFare;
    // What the last batch command of this window did with it.
    std::optional<TEsitoLotto> esito;
};

// The rows of the register: every company and unit of the month, with what the register
// knows of it. Only the note is written, through `scriviNota`.
class TRegistroMeseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Colonna {
        cAzienda,
        cStato,
        cUltimoSalvataggio,
        cUtente,
        cDipendenti,
        cModificati,
        cAnomalie,
        cUltimaOperazione,
        cNota,
        cEsito,
        cColonne
    };
    // A value that sorts as the column should (dates as dates, numbers as numbers).
    static constexpr int RuoloOrdine = Qt::UserRole + 1;
    // The row's TStatoLavoro, as an int.
    static constexpr int RuoloStato = Qt::UserRole + 2;

    // Writes the note of row `riga`; false when it was not kept.
    using TScriviNota = std::function<bool(const TRigaRegistro& riga, const QString& testo)>;

    explicit TRegistroMeseModel(QObject* parent = nullptr);

    void imposta(std::vector<TRigaRegistro> righe);
    void setScriviNota(TScriviNota scrivi) { FScriviNota = std::move(scrivi); }
    const std::vector<TRigaRegistro>& righe() const { return FRighe; }

    // "37 aziende salvate su 120, 5 in corso, 2 con anomalie".
    QString riepilogo() const;
    // The rows of `vista` (in its order) as CSV text: the header, then one line per row,
    // ";"-separated, fields quoted when they must be; numbers as numbers, texts never read as
    // formulas (see appunti::campoTesto).
    static QString comeCsv(const QAbstractItemModel& vista);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    QVariant testo(const TRigaRegistro& r, int colonna) const;
    QVariant ordine(const TRigaRegistro& r, int colonna) const;

    std::vector<TRigaRegistro> FRighe;
    TScriviNota FScriviNota;
};

// The register's rows as the window shows them: of one state (or all), whose company holds
// the text searched, sorted by any column.
class TFiltroRegistro : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TFiltroRegistro(QObject* parent = nullptr);

    // None: every state.
    void setStato(std::optional<TStatoLavoro> stato);
    void setCerca(const QString& testo);

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    std::optional<TStatoLavoro> FStato;
    QString FCerca;
};
