// The batch commands of the "Registro del mese" on the demo server's companies: the close of
// work and the print-out of a selection, one company failing, cancel, retry and skipped months.
#include "azioni.h"
#include "presenze/model/importazione/foglio.h"
#include "presenze/model/lotto/LottoAziende.h"
#include "presenze/model/lotto/RiepilogoCausali.h"
#include "presenze/model/verifica/verificapresenze.h"
#include "presenze/pannelli/PannelloVerifica.h"
#include "presenze/registro/DialogoRiepilogo.h"
#include "presenze/registro/FormRegistroMese.h"
#include "presenze/registro/RegistroMeseModel.h"
#include "testui.h"
#include "windowenv.h"
#include "JSON/Avanzamento.h"
#include "JSON/formatoitaliano.h"
#include "JSON/jsonhttp.h"

#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <map>

namespace {

class Lotto : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ok()) << env.server.error().toStdString();
        apriRegistro();
    }
    void TearDown() override {
        if (aperta)
            aperta->setPresenzeModificate(false);
        registro.reset();
        aperta.reset();
    }
    void apriRegistro() {
        registro =
            std::make_unique<TFormRegistroMese>(env.conn, TFormRegistroMese::TLogFn(), [this] {
                aperta = env.apriFinestra();
                return aperta.get();
            });
        registro->resize(1200, 600);
        registro->show();
        registro->setMese(kMarzo);
    }
    int righe() const { return registro->vista().model()->rowCount(); }
    QString cella(int r, int colonna) const {
        return registro->vista().model()->index(r, colonna).data().toString();
    }
    // Codes of the rows whose company column starts with `codice` followed by " - " or "/".
    bool diAzienda(int r, const QString& codice) const {
        const QString t = cella(r, TRegistroMeseModel::cAzienda);
        return t.startsWith(codice + " - ") || t.startsWith(codice + "/");
    }
    void premi(const char* nome) {
        auto* b = registro->findChild<QPushButton*>(nome);
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isEnabled()) << nome;
        b->click();
    }
    void selezionaTutto() {
        registro->vista().setFocus();
        QTest::keyClick(&registro->vista(), Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(registro->vista().selectionModel()->selectedRows().size(), righe());
    }
    // The close-of-work requests of `azienda` itself (not of its units) the server logged,
    // awaited until there are `almeno`.
    int chiusure(const QString& azienda, int almeno = 0) const {
        // A unit's request names the unit between the period and "email".
        return env.server.requests(
            {"aziende/" + azienda + "/presenze.pdf", "al=2024-03-31&email=true"}, almeno);
    }
    static inline const QDate kMarzo{2024, 3, 1};
    TWindowEnv env{{"--rifiuta-chiusura", "20"}};
    TTestUserInterface ui;
    std::unique_ptr<TFormRegistroMese> registro;
    std::unique_ptr<TFormPresenze> aperta;
};

TEST_F(Lotto, CloseOfWorkOfTheSelectionOneRefusedAndRetriedAlone) {
    const int n = righe();
    ASSERT_GE(n, 4);
    selezionaTutto();
    ui.queueAnswer(TUserInterface::Yes);
    premi("btChiusuraLavori");
    EXPECT_EQ(ui.texts(),
              QStringList{QString("Confermi la chiusura dei lavori di %1 aziende?").arg(n)});
    EXPECT_EQ(ui.trasferimenti.value(ui.trasferimenti.size() - 1), "Chiusura lavori");
    int rifiutate = 0;
    for (int r = 0; r < n; ++r) {
        const QString esito = cella(r, TRegistroMeseModel::cEsito);
        if (diAzienda(r, "20")) {
            ++rifiutate;
            EXPECT_EQ(esito, "Errore: Chiusura lavori rifiutata dal servizio per l'azienda 20");
            EXPECT_NE(cella(r, TRegistroMeseModel::cStato), "Lavori chiusi");
        } else {
            EXPECT_TRUE(esito.startsWith("Lavori chiusi ")) << esito.toStdString();
            EXPECT_EQ(cella(r, TRegistroMeseModel::cStato), "Lavori chiusi");
        }
    }
    ASSERT_GE(rifiutate, 1);
    // The log tells a request once answered: all of them awaited first.
    ASSERT_EQ(env.server.requests({"email=true"}, n), n);
    EXPECT_EQ(chiusure("12"), 1);
    EXPECT_EQ(env.server.requests({"aziende/20/presenze.pdf", "email=true"}), rifiutate);

    // "Riprova" asks the refused ones only, again.
    ui.shown.clear();
    premi("btRiprova");
    EXPECT_TRUE(ui.texts().isEmpty());
    ASSERT_EQ(env.server.requests({"email=true"}, n + rifiutate), n + rifiutate);
    EXPECT_EQ(env.server.requests({"aziende/20/presenze.pdf", "email=true"}), 2 * rifiutate);
    EXPECT_EQ(chiusure("12"), 1);
    EXPECT_EQ(chiusure("30"), 1);
    for (int r = 0; r < n; ++r) {
        if (diAzienda(r, "20")) {
            EXPECT_TRUE(cella(r, TRegistroMeseModel::cEsito).contains("rifiutata"));
        }
    }

    // Answered No, nothing is asked of the server.
    const int prima = env.server.requests({"email=true"});
    ui.queueAnswer(TUserInterface::No);
    premi("btChiusuraLavori");
    EXPECT_EQ(env.server.requests({"email=true"}), prima);
}

TEST_F(Lotto, CancelStopsAfterTheCurrentCompany) {
    // The core alone, as the window drives it: "Annulla" while the first company is done.
    TLottoAziende lotto(env.conn, kMarzo);
    std::vector<int> visti;
    lotto.setDopoOgni([&](int i, const TEsitoLotto&, TAvanzamento& avanzamento) {
        visti.push_back(i);
        if (i == 0)
            avanzamento.annulla();
    });
    const std::vector<TEsitoLotto> esiti =
        lotto.esegui(TLottoAziende::TComando::ChiusuraLavori,
                     {{12, 0, "12", {}}, {30, 0, "30", {}}, {40, 0, "40", {}}});
    ASSERT_EQ(esiti.size(), 3u);
    EXPECT_EQ(esiti[0].stato, TEsitoLotto::TStato::Riuscito);
    for (const size_t k : {1u, 2u}) {
        EXPECT_EQ(esiti[k].stato, TEsitoLotto::TStato::Annullato);
        EXPECT_EQ(esiti[k].testo, "Annullato");
    }
    EXPECT_EQ(visti, std::vector<int>{0});
    EXPECT_EQ(chiusure("12", 1), 1);
    EXPECT_EQ(env.server.requests({"email=true"}), 1);
}

TEST_F(Lotto, AMonthOpenWithUnsavedWorkIsSkipped) {
    // Company 12 open from the register, an hour typed and not saved.
    int r12 = -1;
    for (int r = 0; r < righe(); ++r)
        if (cella(r, TRegistroMeseModel::cAzienda).startsWith("12 - "))
            r12 = r;
    ASSERT_GE(r12, 0);
    registro->apriRiga(r12);
    ASSERT_TRUE(aperta);
    aperta->setPresenzeModificate(true);
    // Another window's unsaved month, as the program's shell tells it.
    registro->setLavoroNonSalvato(
        [](int azienda, int, const QDate& mese) { return azienda == 30 && mese == kMarzo; });
    selezionaTutto();
    ui.queueAnswer(TUserInterface::Yes);
    premi("btChiusuraLavori");
    for (int r = 0; r < righe(); ++r) {
        const QString esito = cella(r, TRegistroMeseModel::cEsito);
        if (cella(r, TRegistroMeseModel::cAzienda).startsWith("12 - ") || diAzienda(r, "30")) {
            EXPECT_EQ(esito, "Saltata: il mese è aperto con modifiche non salvate") << r;
        }
    }
    // 40 comes last: once it is logged, every request sent before it is.
    EXPECT_EQ(chiusure("40", 1), 1);
    EXPECT_EQ(chiusure("12"), 0);
    EXPECT_EQ(chiusure("30"), 0);
}

TEST_F(Lotto, PrintOutsOfTheSelectionIntoOneFolder) {
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const int n = righe();
    // One print-out cannot be written: a folder holds its name.
    TVoceLotto primo{12, 0, cella(0, TRegistroMeseModel::cAzienda), {}};
    int r0 = 0;
    for (int r = 0; r < n; ++r)
        if (cella(r, TRegistroMeseModel::cAzienda).startsWith("12 - "))
            r0 = r;
    primo.descrizione = cella(r0, TRegistroMeseModel::cAzienda);
    const QString bloccato = TLottoAziende::nomeStampa(primo, kMarzo);
    ASSERT_TRUE(QDir(cartella.path()).mkdir(bloccato));
    selezionaTutto();
    ui.queueNomeFile(cartella.path());
    premi("btStampaPresenze");
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join("|").toStdString();
    EXPECT_EQ(ui.opened, QStringList{cartella.path()});
    const QStringList pdf = QDir(cartella.path()).entryList({"*.pdf"}, QDir::Files);
    QStringList esiti;
    for (int r = 0; r < n; ++r)
        esiti << cella(r, TRegistroMeseModel::cEsito);
    EXPECT_EQ(pdf.size(), n - 1) << esiti.join("|").toStdString();
    for (const QString& f : pdf) {
        EXPECT_TRUE(f.endsWith("_2024-03.pdf")) << f.toStdString();
        QFile file(QDir(cartella.path()).filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(5) == "%PDF-");
    }
    EXPECT_TRUE(
        cella(r0, TRegistroMeseModel::cEsito).startsWith("Impossibile salvare il documento"))
        << cella(r0, TRegistroMeseModel::cEsito).toStdString();

    // Once the name is free, "Riprova" prints that one alone.
    ASSERT_TRUE(QDir(cartella.path()).rmdir(bloccato));
    const int stampe = env.server.requests({"aziende/", "presenze.pdf"}, n);
    EXPECT_EQ(stampe, n);
    premi("btRiprova");
    EXPECT_EQ(env.server.requests({"aziende/", "presenze.pdf"}, stampe + 1), stampe + 1);
    EXPECT_TRUE(QFileInfo(QDir(cartella.path()).filePath(bloccato)).isFile());
    EXPECT_TRUE(cella(r0, TRegistroMeseModel::cEsito).startsWith("Stampato "));
}

TEST(LottoAziende, PrintOutNamesStayInsideTheFolder) {
    const QDate marzo(2024, 3, 1);
    const struct {
        int azienda, unita;
        const char* descrizione;
        const char* nome;
    } casi[] = {
        {12, 0, "12 - Ferramenta Bianchi S.r.l.", "12 - Ferramenta Bianchi S.r.l._2024-03.pdf"},
        {12, 2, "12/2 - Magazzino", "12_2 - Magazzino_2_2024-03.pdf"},
        {7, 0, "../../etc/passwd", "_.._etc_passwd_2024-03.pdf"},
        {8, 0, "a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i_2024-03.pdf"},
        {9, 0, "...", "9_2024-03.pdf"},
        {10, 1, "", "10_1_2024-03.pdf"},
        {11, 0, "Caffè Società", "Caffè Società_2024-03.pdf"},
    };
    for (const auto& c : casi) {
        const QString nome = TLottoAziende::nomeStampa(
            {c.azienda, c.unita, QString::fromUtf8(c.descrizione), {}}, marzo);
        EXPECT_EQ(nome, QString::fromUtf8(c.nome)) << c.descrizione;
        EXPECT_FALSE(nome.contains('/'));
        EXPECT_FALSE(nome.contains('\\'));
    }
}

} // namespace

namespace {

TEST_F(Lotto, TheReviewCountsEachMonthAsTheAttendanceWindowDoes) {
    selezionaTutto();
    premi("btVerifica");
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join("|").toStdString();
    EXPECT_EQ(env.server.requests({"email=true"}), 0);
    int r12 = -1;
    for (int r = 0; r < righe(); ++r) {
        EXPECT_TRUE(cella(r, TRegistroMeseModel::cEsito).startsWith("Verificato "))
            << cella(r, TRegistroMeseModel::cEsito).toStdString();
        EXPECT_FALSE(cella(r, TRegistroMeseModel::cAnomalie).isEmpty()) << r;
        if (cella(r, TRegistroMeseModel::cAzienda).startsWith("12 - "))
            r12 = r;
    }
    ASSERT_GE(r12, 0);
    EXPECT_TRUE(cella(r12, TRegistroMeseModel::cUltimaOperazione).startsWith("Verificato "));

    // Opened, the month shows its review, which counts the same anomalies.
    registro->apriRiga(r12);
    ASSERT_TRUE(aperta);
    aperta->verifica().aggiorna();
    int anomalie = 0;
    for (const auto& [dipendente, a] : aperta->verifica().anomalie())
        anomalie += int(a.size());
    EXPECT_EQ(cella(r12, TRegistroMeseModel::cAnomalie), QString::number(anomalie));
    EXPECT_TRUE(aperta->pannelloVerifica().isVisible());

    // Kept in the register: a new window on the month shows the counts.
    aperta->setPresenzeModificate(false);
    registro.reset();
    aperta.reset();
    apriRegistro();
    EXPECT_EQ(cella(r12, TRegistroMeseModel::cAnomalie), QString::number(anomalie));
}

} // namespace

// The summary per causale against the months' own documents, and its files read back.
namespace {

// The hours of each (causale, type) of a month's document, summed from its tree.
std::map<std::pair<int, int>, double> oreDelDocumento(const TJson& mese) {
    std::map<std::pair<int, int>, double> ore;
    for (const TJson& dip : mese["dipendenti"])
        for (const TJson& c : dip["cau"]) {
            double totale = 0;
            for (const TJson& g : c["gg"]) {
                const int giorno = g["g"].get<int>();
                if (giorno < 1 || giorno > 31)
                    continue;
                for (const TJson& x : g["cdc"])
                    totale += x["h"].get<double>();
            }
            ore[{c["cod"].get<int>(), c["iTp"].get<int>()}] += totale;
        }
    return ore;
}

TEST(RiepilogoCausali, TotalsMatchTheMonthsAndTheFilesReadBack) {
    TWindowEnv env({"--synthetic-office", "4"});
    ASSERT_TRUE(env.ok()) << env.server.error().toStdString();
    TTestUserInterface ui;
    const QDate marzo(2024, 3, 1);
    std::vector<TVoceLotto> voci{{12, 0, "12 - Ferramenta Bianchi S.r.l.", {}},
                                 {20, 0, "=HYPERLINK(\"http://x\";\"20\")", {}},
                                 {30, 0, "30 - Ditta; \"Uno\"", {}}};
    for (int a = 2001; a <= 2004; ++a)
        voci.push_back({a, 0, QString::number(a), {}});
    TLottoAziende lotto(env.conn, marzo);
    const std::vector<TEsitoLotto> esiti = lotto.esegui(TLottoAziende::TComando::Riepilogo, voci);
    ASSERT_EQ(esiti.size(), voci.size());
    EXPECT_FALSE(lotto.descrizioniTipi().empty());
    EXPECT_FALSE(lotto.descrizioniCausali().empty());
    const std::unique_ptr<THTTPSend> http = HttpCreate(env.conn.User, env.conn.Password);
    size_t attese = 0;
    for (size_t k = 0; k < voci.size(); ++k) {
        ASSERT_EQ(esiti[k].stato, TEsitoLotto::TStato::Riuscito) << esiti[k].testo.toStdString();
        QString url =
            env.conn.serviceUrl(QStringLiteral("aziende/%1/presenze?dal=2024-03-01&al=2024-03-31")
                                    .arg(voci[k].azienda));
        TJsonReply mese;
        ASSERT_EQ(HttpGetJSON(*http, url, mese), 200);
        const auto ore = oreDelDocumento(*mese);
        ASSERT_EQ(esiti[k].orePerCausale.size(), ore.size()) << voci[k].azienda;
        for (const auto& [chiave, h] : ore)
            EXPECT_NEAR(esiti[k].orePerCausale.at(chiave), h, 1e-9) << voci[k].azienda;
        attese += ore.size();
    }
    const std::vector<TRigaRiepilogo> righe =
        TRiepilogoCausali::righe(voci, esiti, lotto.descrizioniCausali(), lotto.descrizioniTipi());
    ASSERT_EQ(righe.size(), attese);

    // The workbook, read by the program's own reader: header, numbers as numbers, texts as
    // they were (a formula-like name stays a text).
    QTemporaryDir cartella;
    const QString xlsx = cartella.filePath("riepilogo.xlsx");
    QString errore;
    ASSERT_TRUE(TRiepilogoCausali::scriviXlsx(righe, xlsx, errore)) << errore.toStdString();
    const std::optional<TFoglio> foglio = foglio::leggi(xlsx, 64 << 20, errore);
    ASSERT_TRUE(foglio) << errore.toStdString();
    EXPECT_EQ(foglio->formato, "XLSX");
    ASSERT_EQ(foglio->righe.size(), righe.size() + 1);
    const QStringList titoli = TRiepilogoCausali::intestazioni();
    ASSERT_EQ(foglio->righe[0].size(), size_t(titoli.size()));
    for (int c = 0; c < titoli.size(); ++c)
        EXPECT_EQ(foglio->righe[0][size_t(c)].testo, titoli[c]);
    using T = TCellaFoglio::TTipo;
    for (size_t r = 0; r < righe.size(); ++r) {
        const TRigaFoglio& f = foglio->righe[r + 1];
        ASSERT_EQ(f.size(), 7u);
        EXPECT_EQ(f[0].tipo, T::Numero);
        EXPECT_EQ(f[0].numero, righe[r].azienda);
        EXPECT_EQ(f[1].tipo, T::Vuota);
        EXPECT_EQ(f[2].tipo, T::Testo);
        EXPECT_EQ(f[2].testo, righe[r].descrizioneAzienda);
        EXPECT_EQ(f[3].numero, righe[r].causale);
        EXPECT_EQ(f[4].testo, righe[r].descrizioneCausale);
        EXPECT_EQ(f[5].testo, righe[r].descrizioneTipo);
        EXPECT_EQ(f[6].tipo, T::Numero);
        EXPECT_DOUBLE_EQ(f[6].numero, righe[r].ore);
    }

    // The CSV: hours with a decimal comma, the formula-like name as a text.
    const QString csv = TRiepilogoCausali::comeCsv(righe);
    EXPECT_TRUE(csv.startsWith("Codice azienda;Unità;Azienda;Codice causale;Causale;Tipo;Ore\r\n"));
    EXPECT_TRUE(csv.contains("\r\n20;;\"'=HYPERLINK(\"\"http://x\"\";\"\"20\"\")\";"));
    EXPECT_TRUE(csv.contains("\r\n30;;\"30 - Ditta; \"\"Uno\"\"\";"));
    for (const TRigaRiepilogo& r : righe)
        EXPECT_TRUE(csv.contains(";" + testoDecimale(r.ore, 2) + "\r\n"));
    EXPECT_FALSE(csv.contains(QRegularExpression(";\\d+\\.\\d\\d\\r\\n")));
}

TEST_F(Lotto, TheSummaryOfTheSelectionIsShownAndExported) {
    selezionaTutto();
    premi("btRiepilogo");
    TDialogoRiepilogo* d = registro->dialogoRiepilogo();
    ASSERT_TRUE(d);
    EXPECT_GT(d->vista().model()->rowCount(), righe());
    // Hours with a decimal comma.
    EXPECT_TRUE(d->vista().model()->index(0, 6).data().toString().contains(','));

    // The chart: the current row's company, one bar per causale type with the sum of its rows.
    const QAbstractItemModel& m = *d->vista().model();
    const auto barre = [&](int riga) {
        std::map<QString, double> attese;
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.index(r, 2).data() == m.index(riga, 2).data())
                attese[m.index(r, 5).data().toString()] +=
                    QLocale(QLocale::Italian).toDouble(m.index(r, 6).data().toString());
        return attese;
    };
    const auto mostrate = [&] {
        std::map<QString, double> out;
        for (const auto& [tipo, ore] : d->barreGrafico())
            out[tipo] = ore;
        return out;
    };
    EXPECT_EQ(d->aziendaGrafico(), m.index(0, 2).data().toString());
    const auto uguali = [](const std::map<QString, double>& a, const std::map<QString, double>& b) {
        if (a.size() != b.size())
            return false;
        for (const auto& [k, v] : a)
            if (!b.count(k) || std::abs(b.at(k) - v) > 0.01 * double(a.size()))
                return false;
        return true;
    };
    EXPECT_TRUE(uguali(mostrate(), barre(0)));
    const int ultima = m.rowCount() - 1;
    d->vista().setCurrentIndex(m.index(ultima, 0));
    EXPECT_EQ(d->aziendaGrafico(), m.index(ultima, 2).data().toString());
    EXPECT_NE(d->aziendaGrafico(), m.index(0, 2).data().toString());
    EXPECT_TRUE(uguali(mostrate(), barre(ultima)));
    QTemporaryDir cartella;
    ui.queueNomeFile(cartella.filePath("r.xlsx"));
    d->esportaXlsx();
    QString errore;
    const auto foglio = foglio::leggi(cartella.filePath("r.xlsx"), 64 << 20, errore);
    ASSERT_TRUE(foglio) << errore.toStdString();
    EXPECT_EQ(int(foglio->righe.size()), d->vista().model()->rowCount() + 1);
    EXPECT_TRUE(ui.texts().isEmpty());
}

} // namespace
