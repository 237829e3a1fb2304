// The mapping dialog's preview of the file's first rows, its choices of layout and columns,
// and the mapping read back from them.

#include "presenze/importazione/DialogoMappatura.h"

#include "JSON/conteggio.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Rows of the file shown.
constexpr int kRigheMostrate = 20;

void scegli(QComboBox* combo, int colonna) {
    const int i = combo->findData(colonna);
    combo->setCurrentIndex(i < 0 ? 0 : i);
}

} // namespace

TDialogoMappatura::TDialogoMappatura(const TCartella& cartella, const TMappaturaImport& proposta,
                                     const QDate& mese, const QString& nomeFile, QWidget* parent)
    : QDialog(parent), FCartella(cartella), FMese(mese), FNomeFile(nomeFile) {
    setObjectName(QStringLiteral("DialogoMappatura"));
    setWindowTitle(QStringLiteral("Importa da file: colonne"));
    setAccessibleName(windowTitle());

    lbFile = new QLabel(this);
    cbFoglio = new QComboBox(this);
    cbFoglio->setObjectName(QStringLiteral("cbFoglio"));
    for (const TFoglio& f : cartella.fogli)
        cbFoglio->addItem(f.nome.isEmpty() ? QStringLiteral("(unico)") : f.nome);
    cbFoglio->setEnabled(cartella.fogli.size() > 1);
    rbPerGiorno =
        new QRadioButton(QStringLiteral("Una riga per dipendente, giorno e causale"), this);
    rbPerGiorno->setObjectName(QStringLiteral("rbPerGiorno"));
    rbInColonna = new QRadioButton(
        QStringLiteral("Una riga per dipendente e causale, giorni in colonna"), this);
    rbInColonna->setObjectName(QStringLiteral("rbInColonna"));
    for (QRadioButton* rb : {rbPerGiorno, rbInColonna})
        rb->setAccessibleName(rb->text());
    auto* gruppo = new QButtonGroup(this);
    gruppo->addButton(rbPerGiorno);
    gruppo->addButton(rbInColonna);

    sbIntestazione = new QSpinBox(this);
    sbIntestazione->setObjectName(QStringLiteral("sbIntestazione"));
    sbIntestazione->setSpecialValueText(QStringLiteral("nessuna"));
    const auto combo = [&](const char* nome) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(nome));
        return c;
    };
    cbDipendente = combo("cbDipendente");
    cbData = combo("cbData");
    cbCausale = combo("cbCausale");
    cbOre = combo("cbOre");
    lbGiorni = new QLabel(this);
    lbGiorni->setObjectName(QStringLiteral("lbGiorni"));

    auto* campi = new QFormLayout;
    const auto riga = [&](const QString& etichetta, QWidget* w) {
        w->setAccessibleName(etichetta);
        campi->addRow(etichetta, w);
    };
    riga(QStringLiteral("Foglio"), cbFoglio);
    riga(QStringLiteral("Riga di intestazione"), sbIntestazione);
    riga(QStringLiteral("Dipendente (codice o codice fiscale)"), cbDipendente);
    riga(QStringLiteral("Causale (codice)"), cbCausale);
    riga(QStringLiteral("Data o giorno"), cbData);
    riga(QStringLiteral("Ore"), cbOre);
    riga(QStringLiteral("Giorni in colonna"), lbGiorni);

    FRighe = new QStandardItemModel(this);
    FVista = new QTableView(this);
    FVista->setObjectName(QStringLiteral("grRigheFile"));
    FVista->setAccessibleName(QStringLiteral("Prime righe del file"));
    FVista->setModel(FRighe);
    FVista->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* pulsanti = new QDialogButtonBox(this);
    btContinua = pulsanti->addButton(QStringLiteral("Continua"), QDialogButtonBox::AcceptRole);
    btContinua->setObjectName(QStringLiteral("btContinua"));
    QPushButton* annulla =
        pulsanti->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    annulla->setObjectName(QStringLiteral("btAnnulla"));
    for (QPushButton* b : {btContinua, annulla})
        b->setAccessibleName(b->text());
    connect(pulsanti, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pulsanti, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbFile);
    layout->addWidget(rbPerGiorno);
    layout->addWidget(rbInColonna);
    layout->addLayout(campi);
    layout->addWidget(FVista, 1);
    layout->addWidget(pulsanti);
    resize(900, 600);

    int primo = 0;
    for (int i = 0; i < int(cartella.fogli.size()); ++i) {
        if (cartella.fogli[std::size_t(i)].nome == proposta.foglio) {
            primo = i;
            break;
        }
    }
    cbFoglio->setCurrentIndex(primo);
    mostraFoglio(primo);
    setMappatura(proposta);
    for (QComboBox* c : {cbDipendente, cbData, cbCausale, cbOre})
        connect(c, &QComboBox::currentIndexChanged, this, &TDialogoMappatura::aggiorna);
    connect(rbPerGiorno, &QRadioButton::toggled, this, &TDialogoMappatura::aggiorna);
    connect(sbIntestazione, &QSpinBox::valueChanged, this, &TDialogoMappatura::aggiorna);
    // Another sheet: its own columns, as recognised in it.
    connect(cbFoglio, &QComboBox::currentIndexChanged, this, [this](int i) {
        mostraFoglio(i);
        setMappatura(FFoglio ? riconosciMappatura(*FFoglio, FMese).value_or(TMappaturaImport())
                             : TMappaturaImport());
    });
    aggiorna();
}

void TDialogoMappatura::mostraFoglio(int indice) {
    FFoglio = indice >= 0 && std::size_t(indice) < FCartella.fogli.size()
                  ? &FCartella.fogli[std::size_t(indice)]
                  : &FNessuno;
    const TFoglio& foglio = *FFoglio;
    int colonne = 0;
    const int righe = std::min<int>(int(foglio.righe.size()), kRigheMostrate);
    for (const TRigaFoglio& r : foglio.righe)
        colonne = std::max(colonne, int(r.size()));
    lbFile->setText(QStringLiteral("File: %1 (%2, %3)")
                        .arg(FNomeFile, FCartella.formato,
                             conteggio(qint64(foglio.righe.size()), QStringLiteral("riga"),
                                       QStringLiteral("righe"))));
    lbFile->setAccessibleName(lbFile->text());

    const QSignalBlocker bloccoIntestazione(sbIntestazione);
    sbIntestazione->setRange(0, std::max(1, righe));
    for (QComboBox* c : {cbDipendente, cbData, cbCausale, cbOre}) {
        const QSignalBlocker blocco(c);
        c->clear();
        c->addItem(QStringLiteral("(nessuna)"), -1);
        for (int i = 0; i < colonne; ++i)
            c->addItem(nomeColonna(i), i);
    }
    FRighe->clear();
    FRighe->setRowCount(righe);
    FRighe->setColumnCount(colonne);
    for (int r = 0; r < righe; ++r) {
        const TRigaFoglio& x = foglio.righe[std::size_t(r)];
        for (int c = 0; c < int(x.size()); ++c)
            FRighe->setItem(r, c, new QStandardItem(foglio::testoMostrato(x[std::size_t(c)])));
        if (foglio.isNascosta(r))
            FRighe->setVerticalHeaderItem(
                r, new QStandardItem(QStringLiteral("%1 (nascosta)").arg(r + 1)));
    }
}

void TDialogoMappatura::setMappatura(const TMappaturaImport& m) {
    (m.disposizione == TMappaturaImport::TDisposizione::PerGiorno ? rbPerGiorno : rbInColonna)
        ->setChecked(true);
    // Shown from 1, as the spreadsheet numbers rows; 0: none.
    sbIntestazione->setValue(m.rigaIntestazione + 1);
    scegli(cbDipendente, m.colonnaDipendente);
    scegli(cbData, m.colonnaData);
    scegli(cbCausale, m.colonnaCausale);
    scegli(cbOre, m.colonnaOre);
    aggiorna();
}

TMappaturaImport TDialogoMappatura::mappatura() const {
    TMappaturaImport m;
    m.foglio = FFoglio->nome;
    m.disposizione = rbPerGiorno->isChecked() ? TMappaturaImport::TDisposizione::PerGiorno
                                              : TMappaturaImport::TDisposizione::GiorniInColonna;
    m.rigaIntestazione = sbIntestazione->value() - 1;
    m.colonnaDipendente = cbDipendente->currentData().toInt();
    m.colonnaCausale = cbCausale->currentData().toInt();
    if (m.disposizione == TMappaturaImport::TDisposizione::PerGiorno) {
        m.colonnaData = cbData->currentData().toInt();
        m.colonnaOre = cbOre->currentData().toInt();
    } else {
        m.colonneGiorni = colonneGiorni(*FFoglio, m.rigaIntestazione, FMese);
        m.colonneGiorni.erase(m.colonnaDipendente);
        m.colonneGiorni.erase(m.colonnaCausale);
    }
    return m;
}

void TDialogoMappatura::aggiorna() {
    const TMappaturaImport m = mappatura();
    const bool perGiorno = m.disposizione == TMappaturaImport::TDisposizione::PerGiorno;
    cbData->setEnabled(perGiorno);
    cbOre->setEnabled(perGiorno);
    if (perGiorno) {
        lbGiorni->setText(QStringLiteral("-"));
    } else if (m.colonneGiorni.empty()) {
        lbGiorni->setText(QStringLiteral("nessuna colonna della riga di intestazione nomina un "
                                         "giorno del mese"));
    } else {
        const qint64 giorni = qint64(m.colonneGiorni.size());
        const QString prima = nomeColonna(m.colonneGiorni.begin()->first);
        lbGiorni->setText(conteggio(giorni, QStringLiteral("giorno"), QStringLiteral("giorni")) +
                          (isSingolare(giorni)
                               ? QStringLiteral(", colonna ") + prima
                               : QStringLiteral(", colonne %1 – %2")
                                     .arg(prima, nomeColonna(m.colonneGiorni.rbegin()->first))));
    }
    // The headers say what each column was taken for.
    for (int c = 0; c < FRighe->columnCount(); ++c) {
        QString ruolo;
        if (c == m.colonnaDipendente)
            ruolo = QStringLiteral("Dipendente");
        else if (c == m.colonnaCausale)
            ruolo = QStringLiteral("Causale");
        else if (perGiorno && c == m.colonnaData)
            ruolo = QStringLiteral("Data");
        else if (perGiorno && c == m.colonnaOre)
            ruolo = QStringLiteral("Ore");
        else if (const auto g = m.colonneGiorni.find(c); g != m.colonneGiorni.end())
            ruolo = QStringLiteral("Giorno %1").arg(g->second);
        FRighe->setHorizontalHeaderItem(
            c, new QStandardItem(ruolo.isEmpty() ? nomeColonna(c)
                                                 : nomeColonna(c) + QStringLiteral(": ") + ruolo));
    }
    FVista->resizeColumnsToContents();
    btContinua->setEnabled(m.isCompleta());
}

std::optional<TMappaturaImport>
TDialogoMappatura::chiedi(const TCartella& cartella, const TMappaturaImport& proposta,
                          const QDate& mese, const QString& nomeFile, QWidget* parent) {
    TDialogoMappatura dialogo(cartella, proposta, mese, nomeFile, parent);
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    const TMappaturaImport m = dialogo.mappatura();
    return m.isCompleta() ? std::optional(m) : std::nullopt;
}
