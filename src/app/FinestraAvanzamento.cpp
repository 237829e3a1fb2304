// The progress window of a transfer: its text in Italian figures, its bar and its cancel.

#include "app/FinestraAvanzamento.h"

#include "JSON/Avanzamento.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Units of 1024 * 1024 bytes with one decimal and the Italian comma, whatever the system's locale:
// 3355443 bytes give "3,2".
QString megabyte(qint64 bytes) {
    return QLocale(QLocale::Italian, QLocale::Italy)
        .toString(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

} // namespace

// The progress object is kept by reference and must outlive the window. aggiorna comes last
// because it writes to all three widgets.
TFinestraAvanzamento::TFinestraAvanzamento(const QString& titolo, TAvanzamento& avanzamento,
                                           QWidget* parent)
    : QDialog(parent), FTitolo(titolo), FAvanzamento(avanzamento) {
    setWindowTitle(titolo);
    setAccessibleName(titolo);
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    FTesto = new QLabel(this);
    FTesto->setAccessibleName(QStringLiteral("Avanzamento"));
    // Room for about 50 characters from the start, so the window does not change width as the
    // figures grow.
    FTesto->setMinimumWidth(FTesto->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 50);
    layout->addWidget(FTesto);
    FBarra = new QProgressBar(this);
    FBarra->setAccessibleName(QStringLiteral("Barra di avanzamento"));
    FBarra->setTextVisible(false);
    layout->addWidget(FBarra);
    FAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    FAnnulla->setAccessibleName(QStringLiteral("Annulla"));
    FAnnulla->setObjectName(QStringLiteral("btAnnullaTrasferimento"));
    layout->addWidget(FAnnulla, 0, Qt::AlignRight);
    connect(FAnnulla, &QPushButton::clicked, this, &TFinestraAvanzamento::reject);
    aggiorna();
}

// QDialog::reject is deliberately not called, so the window stays open after the button or Esc;
// the owner has to close it another way, such as accept or done.
void TFinestraAvanzamento::reject() {
    FAvanzamento.annulla();
    FAnnulla->setEnabled(false);
    aggiorna();
}

// No timer runs here: the owner calls this whenever the progress should be shown again. The
// figures are chosen in the same order as in testo, so bar and text agree: steps first, then bytes
// sent while none has come back, then bytes received.
void TFinestraAvanzamento::aggiorna() {
    FTesto->setText(testo(FTitolo, FAvanzamento));
    const TAvanzamento& a = FAvanzamento;
    qint64 fatti = a.byteRicevuti();
    qint64 totale = a.byteDaRicevere();
    if (a.passiTotali() > 0) {
        fatti = a.passiFatti();
        totale = a.passiTotali();
    } else if (a.byteDaInviare() > 0 && a.byteRicevuti() == 0) {
        fatti = a.byteInviati();
        totale = a.byteDaInviare();
    }
    if (totale > 0) {
        FBarra->setRange(0, 1000);
        // Thousandths keep large byte counts within the bar's int range. Multiplying before
        // dividing saves the fraction: 3 of 14 gives 3000 / 14 = 214. A count beyond its total
        // stops at 1000.
        FBarra->setValue(int(std::min<qint64>(1000, fatti * 1000 / totale)));
    } else {
        FBarra->setRange(0, 0); // busy, no total known
    }
    // The button is not enabled again here, even if a later reading would allow it.
    if (!a.annullabile())
        FAnnulla->setEnabled(false);
}

QString TFinestraAvanzamento::testo(const QString& titolo, const TAvanzamento& a) {
    QString quanto;
    if (a.passiTotali() > 0) {
        quanto = QStringLiteral("%1 di %2").arg(a.passiFatti()).arg(a.passiTotali());
    } else if (a.byteDaInviare() > 0 && a.byteRicevuti() == 0) {
        quanto = QStringLiteral("inviati %1 di %2 MB")
                     .arg(megabyte(a.byteInviati()), megabyte(a.byteDaInviare()));
    } else if (a.byteDaRicevere() > 0) {
        quanto = QStringLiteral("%1 di %2 MB")
                     .arg(megabyte(a.byteRicevuti()), megabyte(a.byteDaRicevere()));
    } else {
        quanto = QStringLiteral("%1 MB ricevuti").arg(megabyte(a.byteRicevuti()));
    }
    if (a.annullato())
        quanto += QStringLiteral(" (annullamento in corso)");
    return titolo + QStringLiteral(": ") + quanto;
}
