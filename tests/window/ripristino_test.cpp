// Restore points in the attendance window on the demo server: the auto-save, points made, shown,
// read back or refused, and a state file left by a crash offered again.

#include "azioni.h"
#include "fileirregolari.h"
#include "impostazione.h"
#include "mesetest.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/finestra/PuntiRipristino.h"
#include "presenze/finestra/RegistroEventi.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/statisalvati.h"
#include "JSON/LocalOptionU.h"
#include "JSON/letturafile.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <optional>

namespace {

// Auto-saved states and restore points of the window.
class RipristinoTest : public MeseTest {
protected:
    QString cartella() const { return TLocalOption::getInitialDir(); }
    QStringList puntiSulDisco() const {
        return QDir(cartella())
            .entryList({QStringLiteral("K58Pres_*az*.~json")}, QDir::Files, QDir::Name);
    }
    // The start of the names of this window's restore points of company 12, March 2024: the
    // key of its server, then the company, unit and period.
    QString radiceMarzo() const {
        return "K58Pres_s" +
               statisalvati::chiaveServer(env.conn.Group, TRegistroEventi::host(env.conn)) +
               "_az12_up0_dal20240301_al20240331_";
    }
    QComboBox& lista() const { return *window->findChild<QComboBox*>("lsOldJson"); }
    // The file of the list's current entry.
    QString puntoScelto() const { return lista().currentData().toString(); }
    // Makes the entry of `percorso` the list's current one, adding it as though the folder had
    // listed it: the file may have changed since.
    void scegliPunto(const QString& percorso) {
        int i = lista().findData(percorso);
        if (i < 0) {
            lista().addItem(QFileInfo(percorso).fileName(), percorso);
            i = lista().count() - 1;
        }
        lista().setCurrentIndex(i);
    }
    QTimer& timer() const { return *window->findChild<QTimer*>("tmSalvaStato"); }
    static TJson leggi(const QString& percorso) {
        QFile f(percorso);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray testo = f.readAll();
        return TJson::parse(testo.cbegin(), testo.cend(), nullptr, false);
    }
    // The document a state file or restore point holds, alone or beside its base.
    static TJson documentoDi(const QString& percorso) {
        const TJson intero = leggi(percorso);
        if (intero.is_object() && intero.size() == 2 && intero.contains("documento") &&
            intero.contains("base"))
            return intero["documento"];
        return intero;
    }
    static void scrivi(const QString& percorso, const QByteArray& testo) {
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }
    void autoSalva() {
        window->puntiRipristino().salvaOra();
        window->puntiRipristino().attendiSalvataggi();
    }
    // "Carica punto di ripristino" and the reading it starts, handled.
    void caricaPunto() {
        premiCarica();
        window->puntiRipristino().attendiRipristino();
    }
    // "Carica punto di ripristino", shown first with "Ripristino" as the user does.
    void premiCarica() {
        if (!window->findChild<QAction*>("btRipristino")->isChecked()) {
            EXPECT_TRUE(premi(*window, "btRipristino"));
        }
        EXPECT_TRUE(premi(*window, "btCaricaRipristino"));
    }
};

TEST_F(RipristinoTest, ARestorePointHoldsTheLastAutoSaveAndLoadsBackWhenConfirmed) {
    carica();
    modifica(1);
    ASSERT_TRUE(timer().isActive());
    autoSalva();
    const QString stato = QDir(cartella()).filePath(window->puntiRipristino().fileStato());
    ASSERT_TRUE(QFile::exists(stato));
    modifica(2);
    EXPECT_TRUE(premi(*window, "btSalva"));

    // Named from the document; it holds the auto-save, not the last edit.
    const QStringList punti = puntiSulDisco();
    ASSERT_EQ(punti.size(), 1);
    EXPECT_TRUE(punti[0].startsWith(radiceMarzo())) << punti[0].toStdString();
    EXPECT_FALSE(QFile::exists(stato));
    EXPECT_FALSE(timer().isActive());

    carica();
    EXPECT_EQ(cella(), "2,00"); // as saved
    ASSERT_EQ(lista().count(), 1);
    const QString punto = QDir(cartella()).filePath(punti[0]);
    EXPECT_EQ(puntoScelto(), punto);
    // Named by what it is: the company, the period, when it was made.
    const QDateTime fatto =
        QDateTime::fromString(punti[0].mid(radiceMarzo().size(), 15), "yyyyMMdd_HHmmss");
    ASSERT_TRUE(fatto.isValid()) << punti[0].toStdString();
    const QString nome =
        "Azienda 12, 01/03/2024 – 31/03/2024, punto del " + fatto.toString("dd/MM/yyyy HH:mm:ss");
    EXPECT_EQ(lista().currentText(), nome);

    ui.queueAnswer(TUserInterface::No);
    premiCarica();
    ASSERT_EQ(ui.texts(), QStringList({"Ripristino il punto di salvataggio " + nome + " ? "}));
    EXPECT_EQ(cella(), "2,00");
    EXPECT_FALSE(window->isDatiModificati());

    // The point changed the 7th against the month it was loaded from, the month saved since
    // has another value there: which one to keep is asked.
    ui.queueSceltaTutte(true);
    premiCarica();
    // Read on the worker: the window answers meanwhile, with the wait cursor on.
    EXPECT_EQ(cella(), "2,00");
    EXPECT_EQ(ui.waitDepth, 1);
    window->puntiRipristino().attendiRipristino();
    EXPECT_EQ(ui.waitDepth, 0);
    ASSERT_EQ(ui.sceltePoste.size(), 1);
    ASSERT_EQ(ui.sceltePoste[0].voci.size(), 1u);
    EXPECT_TRUE(ui.sceltePoste[0].voci[0].titolo.endsWith(": giorno 7, 1 Ore ordinarie"))
        << ui.sceltePoste[0].voci[0].titolo.toStdString();
    EXPECT_EQ(ui.sceltePoste[0].voci[0].primo, "1,00");
    EXPECT_EQ(ui.sceltePoste[0].voci[0].secondo, "2,00");
    EXPECT_EQ(cella(), "1,00");
    EXPECT_TRUE(log.contains("Undo file " + punto + " "));
    EXPECT_EQ(window->documento().documento(), documentoDi(punto));
    // To be saved like an edit; one undo takes it back.
    EXPECT_TRUE(window->isDatiModificati());
    EXPECT_TRUE(premi(*window, "acUndo"));
    EXPECT_EQ(cella(), "2,00");
    EXPECT_EQ(ui.shown.size(), 2);
}

// The list shows each point by what it is, its file behind it; with no month open, and once the
// month is saved or discarded, neither the list nor its button can be used.
TEST_F(RipristinoTest, EachPointIsShownByWhatItIsAndOnlyWhileItsMonthIsOpen) {
    QAction* bottone = window->findChild<QAction*>("btCaricaRipristino");
    const auto usabili = [&] { return lista().isEnabled() && bottone->isEnabled(); };
    EXPECT_FALSE(lista().isEnabled());
    EXPECT_FALSE(bottone->isEnabled());
    carica();
    const QByteArray documento = QByteArray::fromStdString(window->documento().documento().dump());
    ASSERT_TRUE(premi(*window, "btAnnullaModifiche"));
    const QDir dir(cartella());
    const QString primo =
        dir.filePath("K58Pres_az12_up0_dal20240301_al20240331_20240401_080000.~json");
    const QString secondo =
        dir.filePath("K58Pres_az12_up0_dal20240301_al20240331_20240401_080000_2.~json");
    for (const QString& punto : {primo, secondo,
                                 dir.filePath("K58Pres_az12_up3_dal20240301_al20240331_20240401_"
                                              "080000.~json")})
        scrivi(punto, documento);

    carica();
    ASSERT_TRUE(premi(*window, "btRipristino")); // the list and its button shown
    EXPECT_TRUE(usabili());
    const struct {
        QString percorso;
        const char* testo;
    } voci[] = {
        {primo, "Azienda 12, 01/03/2024 – 31/03/2024, punto del 01/04/2024 08:00:00"},
        {secondo, "Azienda 12, 01/03/2024 – 31/03/2024, punto del 01/04/2024 08:00:00 (2)"},
    };
    ASSERT_EQ(lista().count(), int(std::size(voci)));
    for (int i = 0; i < lista().count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lista().itemText(i), QString::fromUtf8(voci[i].testo));
        EXPECT_EQ(lista().itemData(i).toString(), voci[i].percorso);
        EXPECT_EQ(lista().itemData(i, Qt::ToolTipRole).toString(),
                  QDir::toNativeSeparators(voci[i].percorso));
    }
    lista().setCurrentIndex(1);
    EXPECT_EQ(lista().toolTip(), QDir::toNativeSeparators(secondo));
    // The question names the point the same way.
    ui.queueAnswer(TUserInterface::No);
    premiCarica();
    EXPECT_EQ(ui.texts(), QStringList({"Ripristino il punto di salvataggio Azienda 12, 01/03/2024 "
                                       "– 31/03/2024, punto del 01/04/2024 08:00:00 (2) ? "}));

    // Put away by a save or a discard: nothing to restore into.
    const struct {
        const char* comando;
        int risposta; // to the question about unsaved changes
    } chiusure[] = {{"btSalva", TUserInterface::Yes}, {"btAnnullaModifiche", TUserInterface::No}};
    for (const auto& c : chiusure) {
        SCOPED_TRACE(c.comando);
        carica();
        modifica(3);
        ASSERT_TRUE(usabili());
        ui.queueAnswer(c.risposta);
        ASSERT_TRUE(premi(*window, c.comando));
        ASSERT_FALSE(window->documento().isCaricato());
        EXPECT_FALSE(lista().isEnabled());
        EXPECT_FALSE(bottone->isEnabled());
    }
}

TEST_F(RipristinoTest, WithoutAnAutoSaveNoRestorePointIsMade) {
    carica();
    modifica(1);
    EXPECT_TRUE(premi(*window, "btSalva"));
    EXPECT_TRUE(puntiSulDisco().isEmpty());
    carica();
    EXPECT_EQ(lista().count(), 0);
    premiCarica();
    EXPECT_TRUE(ui.shown.isEmpty());
}

TEST_F(RipristinoTest, TheAutoSaveRunsFromTheFirstEditUntilTheWorkIsPutAway) {
    carica();
    EXPECT_FALSE(timer().isActive());
    EXPECT_EQ(timer().interval(), 120000);
    modifica(1);
    ASSERT_TRUE(timer().isActive());
    const int id = timer().timerId();
    modifica(2); // keeps its interval running: typing does not postpone the save

    // Moving around is no reason to stop or restart it: a change of type, of employee, an
    // undo.
    auto* filtro = window->findChild<QComboBox*>("TipoCausale");
    filtro->setCurrentIndex(filtro->findData("2"));
    filtro->setCurrentIndex(filtro->findData("0"));
    window->griglia().setCurrentIndex(window->grigliaModel().index(4, M::colonnaGiorno(3)));
    filtro->setCurrentIndex(filtro->findData("1"));
    EXPECT_TRUE(premi(*window, "acUndo"));
    EXPECT_EQ(timer().timerId(), id);

    // The tick writes the document as it is, beside the month as the server sent it, and
    // runs again.
    autoSalva();
    EXPECT_TRUE(timer().isActive());
    const QString stato = QDir(cartella()).filePath(window->puntiRipristino().fileStato());
    EXPECT_EQ(documentoDi(stato), window->documento().documento());
    QString errore;
    const auto letto = statisalvati::leggiStato(stato, LimiteFileDocumento(), errore);
    ASSERT_TRUE(letto) << errore.toStdString();
    ASSERT_FALSE(window->documento().bytesCaricati().isEmpty());
    EXPECT_EQ(letto->base, window->documento().bytesCaricati());
    EXPECT_NE(leggi(stato)["base"], window->documento().documento());

    // Saved: nothing is left to protect.
    EXPECT_TRUE(premi(*window, "btSalva"));
    EXPECT_FALSE(timer().isActive());
    carica();
    EXPECT_FALSE(timer().isActive());
    modifica(3);
    EXPECT_TRUE(timer().isActive());
    ui.queueAnswer(TUserInterface::No); // not saved: discarded
    EXPECT_TRUE(premi(*window, "btAnnullaModifiche"));
    EXPECT_FALSE(timer().isActive());
}

// A clerk types a value, commits it with Enter and moves on through the month; the
// program then ends without closing the month. The value is on disk and comes back.
TEST_F(RipristinoTest, AValueEnteredThenMovingAroundIsAutoSavedAndOutlivesTheWindow) {
    carica();
    timer().setInterval(50);
    window->gestiGriglia().mouseMove(); // typing on, as the mouse over the grid does
    TGrigliaPresenzeView& gr = window->griglia();
    gr.setFocus();
    gr.setCurrentIndex(window->grigliaModel().index(2, M::colonnaGiorno(7)));
    QTest::keyClick(&gr, Qt::Key_5);
    auto* editor = gr.findChild<QLineEdit*>("editorOre");
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits a Return through its event queue
    ASSERT_EQ(cella(), "5,00");
    const TJson modificato = window->documento().documento();

    // Rows, employees and a type switch, over several intervals.
    const QString stato = QDir(cartella()).filePath(window->puntiRipristino().fileStato());
    auto* filtro = window->findChild<QComboBox*>("TipoCausale");
    for (int passo = 0; passo < 8; ++passo) {
        gr.setCurrentIndex(
            window->grigliaModel().index(2 + passo % 4, M::colonnaGiorno(passo + 1)));
        if (passo == 4)
            filtro->setCurrentIndex(filtro->findData("2"));
        if (passo == 6)
            filtro->setCurrentIndex(filtro->findData("1"));
        QTest::qWait(30);
    }
    window->puntiRipristino().attendiSalvataggi();
    ASSERT_TRUE(QFile::exists(stato));
    EXPECT_EQ(documentoDi(stato), modificato);

    // Gone without closing its month; the next window offers the state as a restore point.
    window.reset();
    ASSERT_TRUE(QFile::exists(stato));
    QTest::qWait(1000); // a program started again names its own state file anew
    window = env.apriFinestra([this](const QString& s) { log << s; });
    carica();
    EXPECT_EQ(cella(), "8,00"); // as the server has it
    ASSERT_EQ(lista().count(), 1);
    caricaPunto(); // confirmed
    EXPECT_EQ(cella(), "5,00");
    EXPECT_EQ(window->documento().documento(), modificato);
}

TEST_F(RipristinoTest, AnUnusableRestorePointIsToldAndChangesNothing) {
    carica();
    const TJson caricato = window->documento().documento();
    TJson altra = caricato;
    altra["codice_azienda"] = 13;
    const QString rotto =
        QDir(cartella()).filePath("K58Pres_az12_up0_dal20240301_al20240331_20240401_080000.~json");
    scrivi(rotto, "{\"codice_azienda\": 12, \"dip");
    // Named as a point of this month, holding another company's.
    const QString estraneo =
        QDir(cartella()).filePath("K58Pres_az12_up0_dal20240301_al20240331_20240401_090000.~json");
    scrivi(estraneo, QByteArray::fromStdString(altra.dump()));
    carica();
    ASSERT_EQ(lista().count(), 2);

    caricaPunto();
    lista().setCurrentIndex(1);
    ASSERT_EQ(puntoScelto(), estraneo);
    caricaPunto();
    ASSERT_EQ(ui.shown.size(), 4);
    EXPECT_EQ(ui.shown[1].kind, TUserInterface::Kind::Error);
    EXPECT_TRUE(ui.shown[1].text.contains(QDir::toNativeSeparators(rotto)))
        << ui.shown[1].text.toStdString();
    EXPECT_TRUE(ui.shown[3].text.contains(estraneo)) << ui.shown[3].text.toStdString();
    EXPECT_EQ(window->documento().documento(), caricato);
    EXPECT_FALSE(window->isDatiModificati());
}

// Only a regular file within the bound of a month's document is read; anything else is one
// message naming it, at once, and the month stays as it was.
TEST_F(RipristinoTest, OnlyARegularFileWithinTheBoundIsReadAsRestorePoint) {
    carica();
    modifica(6);
    // The document written out to exactly the bound of 1 MB (blanks after it are JSON too).
    constexpr qsizetype kMB = qsizetype(1) << 20;
    QByteArray testo = QByteArray::fromStdString(window->documento().documento().dump());
    ASSERT_LT(testo.size(), kMB);
    testo.append(kMB - testo.size(), ' ');
    ui.queueAnswer(TUserInterface::No); // discarded: the 6 hours are only in the files
    EXPECT_TRUE(premi(*window, "btAnnullaModifiche"));
    const QDir dir(cartella());
    const QString punto =
        dir.filePath("K58Pres_az12_up0_dal20240301_al20240331_20240401_0800.~json");
    scrivi(punto, testo);
    const QString grande = dir.filePath("grande.~json");
    scrivi(grande, testo + ' '); // valid, one byte past the bound
    const QString collegamento = dir.filePath("collegamento.~json");
    ASSERT_TRUE(QFile::link(punto, collegamento));
    carica();
    ASSERT_EQ(lista().count(), 1);
    const TJson caricato = window->documento().documento();
    const TImpostazione limite("PRESENZE_MAXFILEDOCUMENTO", QStringLiteral("1"));

    struct Caso {
        const char* nome;
        QString percorso;
        std::optional<TVoceIrregolare> voce; // made at `percorso` first
        const char* causa;                   // empty: loaded
    };
    const Caso casi[] = {
        {"a FIFO", dir.filePath("fifo.~json"), TVoceIrregolare::Fifo, "non è un file ordinario"},
        {"the device itself", "/dev/zero", std::nullopt, "non è un file ordinario"},
        {"a link to a device", dir.filePath("zero.~json"), TVoceIrregolare::Dispositivo,
         "non è un file ordinario"},
        {"a directory", dir.filePath("cartella.~json"), TVoceIrregolare::Cartella,
         "al suo posto c'è una cartella"},
        {"a file past the bound", grande, std::nullopt, "il file supera il limite di"},
        // A link to a regular file is read as that file; exactly at the bound is within it.
        {"a link to a point at the bound", collegamento, std::nullopt, ""},
    };
    window->findChild<QAction*>("btRipristino")->setChecked(true);
    QAction* bottone = window->findChild<QAction*>("btCaricaRipristino");
    ASSERT_TRUE(bottone->isEnabled());
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.voce) {
            ASSERT_TRUE(creaVoce(*c.voce, c.percorso));
        }
        ui.shown.clear();
        scegliPunto(c.percorso);
        // A plain document: every value it holds otherwise than the month loaded is asked.
        if (*c.causa == '\0')
            ui.queueSceltaTutte(true);
        premiCarica();
        EXPECT_FALSE(bottone->isEnabled()); // one reading at a time
        window->puntiRipristino().attendiRipristino();
        EXPECT_TRUE(bottone->isEnabled());
        EXPECT_EQ(ui.waitDepth, 0);
        if (*c.causa == '\0') {
            EXPECT_EQ(ui.shown.size(), 1) << ui.texts().join('|').toStdString();
            EXPECT_EQ(cella(), "6,00");
            EXPECT_TRUE(window->isDatiModificati());
            continue;
        }
        ASSERT_EQ(ui.shown.size(), 2);
        const TTestUserInterface::Shown& messaggio = ui.shown[1];
        EXPECT_EQ(messaggio.kind, TUserInterface::Kind::Error);
        EXPECT_EQ(messaggio.waitDepth, 0);
        EXPECT_TRUE(messaggio.text.startsWith("Impossibile leggere il punto di ripristino " +
                                              QDir::toNativeSeparators(c.percorso) + ": " +
                                              c.causa))
            << messaggio.text.toStdString();
        EXPECT_EQ(window->documento().documento(), caricato);
        EXPECT_FALSE(window->isDatiModificati());
    }
}

// The month put away while its restore point is read: the point is not loaded into nothing.
TEST_F(RipristinoTest, AMonthClosedWhileItsRestorePointIsReadStaysClosed) {
    carica();
    const QString punto =
        QDir(cartella()).filePath("K58Pres_az12_up0_dal20240301_al20240331_20240401_080000.~json");
    scrivi(punto, QByteArray::fromStdString(window->documento().documento().dump()));
    carica();
    ASSERT_EQ(lista().count(), 1);
    premiCarica();
    EXPECT_TRUE(
        premi(*window, "btAnnullaModifiche")); // nothing modified: closed without a question
    ASSERT_FALSE(window->documento().isCaricato());
    window->puntiRipristino().attendiRipristino();
    ASSERT_EQ(ui.shown.size(), 2) << ui.texts().join('|').toStdString();
    EXPECT_EQ(ui.shown[1].text, "Il punto di ripristino " + punto +
                                    " non è stato caricato: nel frattempo il mese è stato chiuso.");
    EXPECT_FALSE(window->documento().isCaricato());
    EXPECT_FALSE(window->isDatiModificati());
}

TEST_F(RipristinoTest, AStateFileLeftByACrashIsOfferedAtTheNextLoad) {
    carica();
    modifica(5);
    // What a window that crashed after its auto-save leaves behind.
    const QString orfano = QDir(cartella()).filePath("K58Pres_4535600000.~json");
    scrivi(orfano, QByteArray::fromStdString(window->documento().documento().dump()));
    autoSalva(); // this window's own file is not taken: the window is alive

    auto seconda = env.apriFinestra();
    EXPECT_FALSE(QFile::exists(orfano));
    EXPECT_TRUE(QFile::exists(QDir(cartella()).filePath(window->puntiRipristino().fileStato())));
    carica(*seconda);
    auto* lista2 = seconda->findChild<QComboBox*>("lsOldJson");
    ASSERT_EQ(lista2->count(), 1);
    EXPECT_EQ(documentoDi(lista2->currentData().toString()), window->documento().documento());
    seconda->setPresenzeModificate(false);
}

TEST_F(RipristinoTest, TheHiddenSnapshotButtonWritesTheDocument) {
    QAction* salvaStato = window->findChild<QAction*>("btSalvaStato");
    ASSERT_NE(salvaStato, nullptr);
    EXPECT_FALSE(salvaStato->isVisible());
    carica();
    modifica(4);
    salvaStato->trigger();
    window->puntiRipristino().attendiSalvataggi();
    EXPECT_EQ(leggi(QDir(cartella()).filePath("krv584100PresenzeDATI.json")),
              window->documento().documento());
}

} // namespace
