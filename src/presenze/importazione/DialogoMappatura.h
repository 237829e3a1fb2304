// The dialog in which the clerk confirms or corrects how a client's file of hours is read
// before it is imported.

#pragma once

#include "presenze/model/importazione/importazione.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;

// The mapping step of an import: the sheet of a workbook, its first rows as read, the layout
// and which column says what, as proposed; the user changes what is wrong and goes on
// ("Continua") or stops ("Annulla").
class TDialogoMappatura : public QDialog {
    Q_OBJECT
public:
    // `cartella` must outlive the dialog; `proposta.foglio` names the sheet shown first (the
    // first when none of that name).
    TDialogoMappatura(const TCartella& cartella, const TMappaturaImport& proposta,
                      const QDate& mese, const QString& nomeFile, QWidget* parent = nullptr);

    // The mapping as the controls show it now.
    TMappaturaImport mappatura() const;
    void setMappatura(const TMappaturaImport& m);

    // Shows the dialog; the mapping when the user went on with a complete one.
    static std::optional<TMappaturaImport> chiedi(const TCartella& cartella,
                                                  const TMappaturaImport& proposta,
                                                  const QDate& mese, const QString& nomeFile,
                                                  QWidget* parent);

    // The clock's codes of direction as the step shows them ("1=E, 2=U"), and read back; none
    // when a part is neither a code = E or U.
    static QString testoCodiciVerso(const std::map<QString, TVerso>& codici);
    static std::optional<std::map<QString, TVerso>> codiciVerso(const QString& testo);

private:
    void aggiorna();
    void setRegole(const TRegoleTimbrature& r);
    TRegoleTimbrature regole() const;
    // Shows the sheet `indice`: its rows, its columns in the lists.
    void mostraFoglio(int indice);

    const TCartella& FCartella;
    // The sheet shown; FNessuno when the file has none.
    const TFoglio* FFoglio = nullptr;
    const TFoglio FNessuno;
    QDate FMese;
    QComboBox* cbFoglio = nullptr;
    QLabel* lbFile = nullptr;
    QString FNomeFile;
    QRadioButton* rbPerGiorno = nullptr;
    QRadioButton* rbInColonna = nullptr;
    QRadioButton* rbTimbrature = nullptr;
    QSpinBox* sbIntestazione = nullptr;
    QComboBox* cbDipendente = nullptr;
    QComboBox* cbData = nullptr;
    QComboBox* cbCausale = nullptr;
    QComboBox* cbOre = nullptr;
    QComboBox* cbOra = nullptr;
    QComboBox* cbVerso = nullptr;
    QGroupBox* gbRegole = nullptr;
    QSpinBox* sbDoppia = nullptr;
    QSpinBox* sbRiposo = nullptr;
    QSpinBox* sbTurnoMassimo = nullptr;
    QComboBox* cbArrotondamento = nullptr;
    QComboBox* cbIntervallo = nullptr;
    QSpinBox* sbTolleranza = nullptr;
    QSpinBox* sbPausaDopo = nullptr;
    QSpinBox* sbPausaMinuti = nullptr;
    QSpinBox* sbCausale = nullptr;
    QSpinBox* sbCausaleEccedenza = nullptr;
    QLineEdit* leCodiciVerso = nullptr;
    QLabel* lbCodiciVerso = nullptr;
    QLabel* lbGiorni = nullptr;
    QTableView* FVista = nullptr;
    QStandardItemModel* FRighe = nullptr;
    QPushButton* btContinua = nullptr;
};
