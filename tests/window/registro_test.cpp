// The attendance window writes what it does with a month into the register of the work done,
// against presenze-devserver; the register reads it back.
#include "mesetest.h"
#include "presenze/finestra/RegistroEventi.h"
#include "presenze/model/statisalvati.h"
#include "presenze/model/verifica/verificapresenze.h"
#include "presenze/registro/FormRegistroMese.h"
#include "presenze/registro/RegistroMeseModel.h"
#include "registro/registrolavoro.h"

#include "JSON/LocalOptionU.h"
#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

using RegistroEventiTest = MeseTest;

TEST_F(RegistroEventiTest, LoadSaveDiscardAndCloseOfWorkAreRecorded) {
    const QString host = QStringLiteral("%1:%2").arg(env.conn.Host).arg(env.conn.Port);
    const auto riepilogo = [&] {
        TRegistroLavoro r(TRegistroEventi::percorso());
        EXPECT_TRUE(r.avviso().isEmpty()) << r.avviso().toStdString();
        return r.riepilogo(env.conn.Group, host, QDate(2024, 3, 1));
    };

    carica();
    std::vector<TRiepilogoMese> righe = riepilogo();
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(righe[0].azienda, 12);
    ASSERT_TRUE(righe[0].ultimoCaricamento);
    EXPECT_EQ(righe[0].ultimoCaricamento->utente, env.conn.User);
    EXPECT_FALSE(righe[0].ultimoSalvataggio);

    // A save: one employee changed, and what the review counts as anomalies.
    modifica(5);
    window->verifica().aggiorna();
    int anomalie = 0;
    for (const auto& [dipendente, a] : window->verifica().anomalie())
        anomalie += int(a.size());
    EXPECT_TRUE(premi(*window, "btSalva"));
    righe = riepilogo();
    ASSERT_EQ(righe.size(), 1u);
    ASSERT_TRUE(righe[0].ultimoSalvataggio);
    EXPECT_EQ(righe[0].ultimoSalvataggio->modificati, 1);
    EXPECT_EQ(righe[0].ultimoSalvataggio->anomalie, anomalie);
    EXPECT_LE(righe[0].ultimoCaricamento->quando, righe[0].ultimoSalvataggio->quando);

    // Changes thrown away are a discard; a month put away unchanged is not.
    carica();
    EXPECT_TRUE(premi(*window, "btAnnullaModifiche"));
    EXPECT_FALSE(riepilogo()[0].ultimoScarto);
    carica();
    modifica(6);
    ui.queueAnswer(TUserInterface::No);
    EXPECT_TRUE(premi(*window, "btAnnullaModifiche"));
    EXPECT_TRUE(riepilogo()[0].ultimoScarto);

    // The close of work of the month chosen.
    EXPECT_TRUE(premi(*window, "btChiusuraLavori"));
    righe = riepilogo();
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_TRUE(righe[0].chiusuraLavori);
    EXPECT_TRUE(QFileInfo(TRegistroEventi::percorso()).absolutePath().startsWith(env.home.path()));
    // Only the window's own questions: the register had nothing to say.
    EXPECT_EQ(ui.texts(), (QStringList{"Presenze non salvate. Salvo le modifiche ? ",
                                       "Confermi chiusura lavori di 12 - Ferramenta "
                                       "Bianchi S.r.l., marzo 2024 ? "}));
}

} // namespace

// The "Registro del mese" window on the demo server's companies, with the work an attendance
// window did.
namespace {

class RegistroMese : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ok()) << env.server.error().toStdString();
        window = env.apriFinestra();
    }
    void TearDown() override {
        if (aperta)
            aperta->setPresenzeModificate(false);
        aperta.reset();
        registro.reset();
        window->setPresenzeModificate(false);
        window.reset();
    }
    // A register on March 2024, shown; its rows open in `aperta`.
    void apriRegistro() {
        registro =
            std::make_unique<TFormRegistroMese>(env.conn, TFormRegistroMese::TLogFn(), [this] {
                ++finestreAperte;
                aperta = env.apriFinestra();
                return aperta.get();
            });
        registro->resize(1200, 600);
        registro->show();
        registro->setMese(kMarzo);
    }
    // Row of the view whose company column starts with `codice` followed by " - ".
    int riga(const QString& codice) const {
        const QAbstractItemModel& m = *registro->vista().model();
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.index(r, TRegistroMeseModel::cAzienda)
                    .data()
                    .toString()
                    .startsWith(codice + " - "))
                return r;
        return -1;
    }
    QString cella(const QString& codice, int colonna) const {
        const int r = riga(codice);
        return r < 0 ? QString("(no row)")
                     : registro->vista().model()->index(r, colonna).data().toString();
    }
    QStringList colonna(int c) const {
        QStringList out;
        const QAbstractItemModel& m = *registro->vista().model();
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, c).data().toString();
        return out;
    }
    // Types `ore` on the 7th of the employee in row `riga` of the month open in `w` (2 is Rossi
    // of company 12, 3 an employee of company 20 who may be written there).
    void modifica(TFormPresenze& w, int riga, int ore) {
        w.gestiGriglia().mouseMove();
        w.grigliaModel().setData(
            w.grigliaModel().index(riga, TGrigliaPresenzeModel::colonnaGiorno(7)),
            QString::number(ore));
    }

    static inline const QDate kMarzo{2024, 3, 1};
    TWindowEnv env;
    TTestUserInterface ui;
    std::unique_ptr<TFormPresenze> window;
    std::unique_ptr<TFormRegistroMese> registro;
    std::unique_ptr<TFormPresenze> aperta;
    int finestreAperte = 0;
};

TEST_F(RegistroMese, TwoSavedOneDiscardedAndTheOthersToDo) {
    // Company 12 saved with one employee changed, 30 saved as loaded, 20 changed and the
    // changes thrown away.
    ASSERT_TRUE(apriMese(*window, 12, "Marzo", 2024, "1"));
    modifica(*window, 2, 5);
    ASSERT_TRUE(premi(*window, "btSalva"));
    ASSERT_TRUE(apriMese(*window, 30, "Marzo", 2024, "1"));
    ASSERT_TRUE(premi(*window, "btSalva"));
    ASSERT_TRUE(apriMese(*window, 20, "Marzo", 2024, "1"));
    modifica(*window, 3, 6);
    ASSERT_TRUE(window->isDatiModificati());
    ui.queueAnswer(TUserInterface::No);
    ASSERT_TRUE(premi(*window, "btAnnullaModifiche"));

    // A new register opens on the month last worked on.
    EXPECT_EQ(TFormRegistroMese(env.conn, {}, {}).mese(), kMarzo);
    apriRegistro();
    const TMemTable& aziende = window->TBAziende();
    EXPECT_EQ(registro->vista().model()->rowCount(), aziende.RecordCount());
    EXPECT_EQ(cella("12", TRegistroMeseModel::cStato), "Salvato");
    EXPECT_EQ(cella("12", TRegistroMeseModel::cModificati), "1");
    EXPECT_EQ(cella("12", TRegistroMeseModel::cUtente), env.conn.User);
    // Moments in Italian, as 18/12/2026 10:02, under the tests' C locale too.
    const QRegularExpression momento(QStringLiteral(R"(\d\d/\d\d/\d{4} \d\d:\d\d$)"));
    EXPECT_TRUE(momento.match(cella("12", TRegistroMeseModel::cUltimoSalvataggio)).hasMatch())
        << cella("12", TRegistroMeseModel::cUltimoSalvataggio).toStdString();
    EXPECT_NE(cella("12", TRegistroMeseModel::cDipendenti).toInt(), 0);
    EXPECT_EQ(cella("30", TRegistroMeseModel::cStato), "Salvato");
    EXPECT_EQ(cella("30", TRegistroMeseModel::cModificati), "0");
    EXPECT_EQ(cella("20", TRegistroMeseModel::cStato), "Da fare");
    EXPECT_TRUE(
        cella("20", TRegistroMeseModel::cUltimaOperazione).startsWith("Modifiche scartate "));
    EXPECT_TRUE(momento.match(cella("20", TRegistroMeseModel::cUltimaOperazione)).hasMatch())
        << cella("20", TRegistroMeseModel::cUltimaOperazione).toStdString();
    EXPECT_TRUE(cella("20", TRegistroMeseModel::cUltimoSalvataggio).isEmpty());
    // Every other row, units included, is to do.
    const QStringList stati = colonna(TRegistroMeseModel::cStato);
    EXPECT_EQ(stati.count("Salvato"), 2);
    EXPECT_EQ(stati.count("Da fare"), stati.size() - 2);
    EXPECT_TRUE(registro->testoRiepilogo().startsWith(
        QStringLiteral("2 aziende salvate su %1, 0 in corso, ").arg(stati.size())))
        << registro->testoRiepilogo().toStdString();

    // Restore points written after everything: work not sent, when named as older versions
    // did (company 40) or with this server's key (20); a point of company 30 made on another
    // server with the same company codes is not this server's work.
    const QString chiave =
        statisalvati::chiaveServer(env.conn.Group, TRegistroEventi::host(env.conn));
    const QString altroServer = statisalvati::chiaveServer(env.conn.Group, "192.0.2.1:8080");
    for (const QString& nome : QStringList{
             "K58Pres_az40_up0_dal20240301_al20240331_20240402_090000.~json",
             "K58Pres_s" + chiave + "_az20_up0_dal20240301_al20240331_20240402_090000.~json",
             "K58Pres_s" + altroServer +
                 "_az30_up0_dal20240301_al20240331_20240402_090000.~json"}) {
        QFile punto(QDir(TLocalOption::getInitialDir()).filePath(nome));
        ASSERT_TRUE(punto.open(QIODevice::WriteOnly));
        punto.write("{}");
    }
    // Another month shows nothing of March.
    registro->setMese(QDate(2024, 4, 1));
    EXPECT_EQ(colonna(TRegistroMeseModel::cStato).count("Da fare"), stati.size());
    registro->setMese(kMarzo);
    EXPECT_EQ(cella("40", TRegistroMeseModel::cStato), "In corso");
    EXPECT_EQ(cella("20", TRegistroMeseModel::cStato), "In corso");
    EXPECT_EQ(cella("30", TRegistroMeseModel::cStato), "Salvato");
    EXPECT_TRUE(registro->testoRiepilogo().contains(", 2 in corso, "))
        << registro->testoRiepilogo().toStdString();
    EXPECT_TRUE(ui.shown.size() == 1) << ui.texts().join('|').toStdString();
}

// The summary under the register counts companies in the singular for one.
TEST(RegistroMeseModel, TheSummaryCountsOneCompanyInTheSingular) {
    using S = TStatoLavoro;
    // A row in `stato`; `anomalie` left by its last save.
    const auto riga = [](S stato, int anomalie = 0) {
        TRigaRegistro r;
        r.stato = stato;
        if (anomalie > 0) {
            r.riepilogo.emplace();
            r.riepilogo->ultimoSalvataggio.emplace();
            r.riepilogo->ultimoSalvataggio->anomalie = anomalie;
        }
        return r;
    };
    const struct {
        std::vector<TRigaRegistro> righe;
        const char* atteso;
    } casi[] = {
        {{riga(S::DaFare), riga(S::InCorso)}, "0 aziende salvate su 2, 1 in corso, 0 con anomalie"},
        {{riga(S::Salvato, 3)}, "1 azienda salvata su 1, 0 in corso, 1 con anomalie"},
        {{riga(S::Salvato), riga(S::LavoriChiusi, 1), riga(S::InCorso), riga(S::InCorso)},
         "2 aziende salvate su 4, 2 in corso, 1 con anomalie"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.atteso);
        TRegistroMeseModel m;
        m.imposta(c.righe);
        EXPECT_EQ(m.riepilogo(), QString::fromUtf8(c.atteso));
    }
}

TEST_F(RegistroMese, OpeningARowLoadsThatMonthInOneAttendanceWindow) {
    apriRegistro();
    QTableView& vista = registro->vista();
    // A double click on company 20.
    const QModelIndex venti = vista.model()->index(riga("20"), TRegistroMeseModel::cStato);
    ASSERT_TRUE(venti.isValid());
    const QPoint punto = vista.visualRect(venti).center();
    // The press of a double click's first click, then the double click.
    QTest::mouseClick(vista.viewport(), Qt::LeftButton, {}, punto);
    QTest::mouseDClick(vista.viewport(), Qt::LeftButton, {}, punto);
    ASSERT_TRUE(aperta);
    EXPECT_EQ(finestreAperte, 1);
    ASSERT_TRUE(aperta->documento().isCaricato());
    EXPECT_EQ(aperta->documento().mese().azienda, 20);
    EXPECT_EQ(aperta->documento().mese().inizio, kMarzo);

    // Enter on a unit of company 12, with changes open there: asked, kept by the answer
    // Cancel, thrown away by No; the same window loads it.
    auto* tipo = aperta->findChild<QComboBox*>("TipoCausale");
    tipo->setCurrentIndex(tipo->findData("1"));
    modifica(*aperta, 3, 4);
    ASSERT_TRUE(aperta->isDatiModificati());
    const QModelIndex unita = vista.model()->index(riga("12/3"), TRegistroMeseModel::cAzienda);
    ASSERT_TRUE(unita.isValid());
    vista.setCurrentIndex(unita);
    ui.queueAnswer(TUserInterface::Cancel);
    QTest::keyClick(&vista, Qt::Key_Return);
    EXPECT_EQ(aperta->documento().mese().azienda, 20);
    EXPECT_TRUE(aperta->isDatiModificati());
    ui.queueAnswer(TUserInterface::No);
    QTest::keyClick(&vista, Qt::Key_Return);
    EXPECT_EQ(finestreAperte, 1);
    ASSERT_TRUE(aperta->documento().isCaricato());
    EXPECT_EQ(aperta->documento().mese().azienda, 12);
    EXPECT_EQ(aperta->documento().mese().unita, 3);
    EXPECT_EQ(ui.texts(), QStringList({"Presenze non salvate. Salvo le modifiche ? ",
                                       "Presenze non salvate. Salvo le modifiche ? "}));

    // The discard is in the register; once the window is closed a new one opens.
    registro->aggiorna();
    EXPECT_TRUE(
        cella("20", TRegistroMeseModel::cUltimaOperazione).startsWith("Modifiche scartate"));
    aperta.reset();
    vista.setCurrentIndex(vista.model()->index(riga("40"), 0));
    QTest::keyClick(&vista, Qt::Key_Return);
    EXPECT_EQ(finestreAperte, 2);
    ASSERT_TRUE(aperta);
    EXPECT_EQ(aperta->documento().mese().azienda, 40);
}

TEST_F(RegistroMese, NotesFiltersSearchSortingAndTheCsvFile) {
    ASSERT_TRUE(apriMese(*window, 20, "Marzo", 2024, "1"));
    ASSERT_TRUE(premi(*window, "btSalva"));
    apriRegistro();
    const auto modello = [this]() -> QAbstractItemModel& { return *registro->vista().model(); };
    QAbstractItemModel& m = modello();

    // A note typed in its cell is kept for the month.
    const QModelIndex nota = m.index(riga("30"), TRegistroMeseModel::cNota);
    ASSERT_TRUE(m.flags(nota) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.flags(m.index(riga("30"), TRegistroMeseModel::cStato)) & Qt::ItemIsEditable);
    ASSERT_TRUE(m.setData(nota, QStringLiteral("in attesa del cliente; \"urgente\"")));
    registro.reset();
    apriRegistro();
    EXPECT_EQ(cella("30", TRegistroMeseModel::cNota), "in attesa del cliente; \"urgente\"");
    registro->setMese(QDate(2024, 4, 1));
    EXPECT_EQ(cella("30", TRegistroMeseModel::cNota), "");
    registro->setMese(kMarzo);

    // Filter by state, search by name or code, both together.
    auto* stato = registro->findChild<QComboBox*>("cbStato");
    auto* cerca = registro->findChild<QLineEdit*>("edCerca");
    stato->setCurrentText("Salvato");
    EXPECT_EQ(colonna(TRegistroMeseModel::cAzienda),
              QStringList({"20 - Trattoria Da Gino S.n.c."}));
    stato->setCurrentText("Tutti");
    cerca->setText("FERRAMENTA");
    const QStringList ferramenta = colonna(TRegistroMeseModel::cAzienda);
    ASSERT_FALSE(ferramenta.isEmpty());
    EXPECT_TRUE(ferramenta[0].startsWith("12 - "));
    stato->setCurrentText("Salvato");
    EXPECT_TRUE(colonna(TRegistroMeseModel::cAzienda).isEmpty());
    stato->setCurrentText("Tutti");
    cerca->clear();

    // Sorted by state: "Salvato" after every "Da fare"; by company again: codes in order.
    registro->vista().sortByColumn(TRegistroMeseModel::cStato, Qt::DescendingOrder);
    EXPECT_EQ(colonna(TRegistroMeseModel::cStato).first(), "Salvato");
    registro->vista().sortByColumn(TRegistroMeseModel::cAzienda, Qt::AscendingOrder);
    const QStringList aziende = colonna(TRegistroMeseModel::cAzienda);
    EXPECT_TRUE(aziende.first().startsWith("12 - "));
    EXPECT_TRUE(aziende.last().startsWith("40"));

    // The CSV file: what the view shows, in its order; a cancelled choice writes nothing; a
    // file that cannot be written is told.
    QTemporaryDir dir;
    const QString csv = dir.filePath("registro.csv");
    ASSERT_TRUE(premi(*registro, "btEsportaCsv"));
    EXPECT_FALSE(QFileInfo::exists(csv));
    cerca->setText("trattoria");
    ui.queueNomeFile(csv);
    ASSERT_TRUE(premi(*registro, "btEsportaCsv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray testo = f.readAll();
    ASSERT_TRUE(testo.startsWith("\xEF\xBB\xBF"));
    const QStringList righe = QString::fromUtf8(testo.mid(3)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(righe.size(), 1 + modello().rowCount());
    EXPECT_EQ(righe[0], "Azienda;Stato;Ultimo salvataggio;Utente;Dipendenti;Modificati;"
                        "Anomalie;Ultima operazione;Nota;Esito");
    EXPECT_TRUE(righe[1].startsWith("20 - Trattoria Da Gino S.n.c.;Salvato;"));
    cerca->setText("30");
    ui.queueNomeFile(csv);
    ASSERT_TRUE(premi(*registro, "btEsportaCsv"));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll())
                    .contains(";\"in attesa del cliente; \"\"urgente\"\"\";\r\n"));
    const int mostrati = ui.shown.size();
    ui.queueNomeFile(dir.filePath("manca/registro.csv"));
    ASSERT_TRUE(premi(*registro, "btEsportaCsv"));
    ASSERT_EQ(ui.shown.size(), mostrati + 1);
    EXPECT_TRUE(ui.shown.last().text.startsWith("Impossibile scrivere " +
                                                dir.filePath("manca/registro.csv")));
}

// Texts that a spreadsheet would take for a formula get an apostrophe before them in the CSV
// file, wherever they are; numbers stay numbers, a negative one too.
TEST(RegistroMeseCsv, FormulaLikeTextsAreWrittenAsTexts) {
    struct Caso {
        const char* nota;
        const char* campo;
    };
    const Caso casi[] = {
        {"=1+1", "'=1+1"},
        {"+39 02 1234", "'+39 02 1234"},
        {"-5", "'-5"},
        {"@SUM(A1:A2)", "'@SUM(A1:A2)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"=A1;B1", "\"'=A1;B1\""},
        {"in attesa del cliente", "in attesa del cliente"},
        {"1+1=2", "1+1=2"},
        {"", ""},
    };
    std::vector<TRigaRegistro> righe;
    QString atteso =
        QStringLiteral("Azienda;Stato;Ultimo salvataggio;Utente;Dipendenti;Modificati;Anomalie;"
                       "Ultima operazione;Nota;Esito\r\n");
    for (const Caso& c : casi) {
        TRigaRegistro r;
        r.azienda = int(righe.size()) + 1;
        r.descrizione = QStringLiteral("%1 - Ditta").arg(r.azienda);
        r.riepilogo.emplace();
        r.riepilogo->nota = QString::fromUtf8(c.nota);
        righe.push_back(std::move(r));
        atteso += QStringLiteral("%1 - Ditta;Da fare;;;;;;;%2;\r\n")
                      .arg(righe.size())
                      .arg(QString::fromUtf8(c.campo));
    }
    // A company and a user named like formulas; the figures of a save, one of them negative.
    TRigaRegistro salvata;
    salvata.azienda = 99;
    salvata.unita = -1;
    salvata.descrizione = QStringLiteral("=HYPERLINK(\"http://x\")");
    salvata.stato = TStatoLavoro::Salvato;
    salvata.riepilogo.emplace();
    TEventoLavoro e;
    e.tipo = TTipoEvento::Salvato;
    e.quando = QDateTime(QDate(2024, 4, 2), QTime(9, 30), Qt::UTC).toLocalTime();
    e.utente = QStringLiteral("@demo");
    e.dipendenti = 40;
    e.modificati = -5;
    e.anomalie = 0;
    salvata.riepilogo->aggiungi(e);
    // A batch's failure, in the server's words.
    salvata.esito.emplace();
    salvata.esito->stato = TEsitoLotto::TStato::NonRiuscito;
    salvata.esito->testo = QStringLiteral("=Errore: rifiutata");
    righe.push_back(salvata);
    TRegistroMeseModel modello;
    modello.imposta(std::move(righe));
    const QString quando =
        modello.index(int(std::size(casi)), TRegistroMeseModel::cUltimoSalvataggio)
            .data()
            .toString();
    ASSERT_FALSE(quando.isEmpty());
    atteso +=
        QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\")\";Salvato;%1;'@demo;40;-5;0;Salvato %1;;"
                       "'=Errore: rifiutata\r\n")
            .arg(quando);
    EXPECT_EQ(TRegistroMeseModel::comeCsv(modello), atteso);
}

TEST_F(RegistroMese, EveryControlHasAnAccessibleName) {
    apriRegistro();
    for (const char* nome :
         {"cbMese", "sbAnno", "cbStato", "edCerca", "btAggiorna", "btEsportaCsv", "grRegistro"}) {
        SCOPED_TRACE(nome);
        auto* w = registro->findChild<QWidget*>(nome);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->accessibleName().isEmpty());
    }
    QAbstractItemModelTester tester(&registro->modello(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    registro->aggiorna();
}

} // namespace
