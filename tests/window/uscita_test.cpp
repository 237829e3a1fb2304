// The program's end (Uscita, the close box), Logout and a new Login with attendance windows
// open, one of them with unsaved work: the main window and the attendance windows wired as the
// program's main does, on the demo server.
#include "azioni.h"
#include "logindriver.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/registro/FormRegistroMese.h"
#include "printers.h"
#include "programma.h"
#include "shellfixtures.h"
#include "testui.h"
#include "windowenv.h"
#include "JSON/cliServiceU.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

using M = TGrigliaPresenzeModel;

const QString kDomanda = QStringLiteral("Presenze non salvate. Salvo le modifiche ? ");
const QString kChiusi = QStringLiteral("Lavori chiusi\r\rLavori di Marzo 2024 già chiusi: le "
                                       "presenze non sono più modificabili");

// The 7th of Rossi (row 2) of the ordinary hours.
QModelIndex giorno7(TFormPresenze& w) {
    return w.grigliaModel().index(2, M::colonnaGiorno(7));
}

enum class Comando { Uscita, Chiusura, Logout, Login };

const char* nome(Comando c) {
    switch (c) {
    case Comando::Uscita:
        return "Uscita";
    case Comando::Chiusura:
        return "close box";
    case Comando::Logout:
        return "Logout";
    case Comando::Login:
        return "Login";
    }
    return "?";
}

void esegui(TProgramma& p, Comando c) {
    switch (c) {
    case Comando::Uscita:
        p.action("btUscita")->trigger();
        break;
    case Comando::Chiusura:
        p.form->windowHandle()->close();
        break;
    case Comando::Logout:
        p.action("btLogout")->trigger();
        break;
    case Comando::Login:
        // A new login while the session is open (its command is offered without one only).
        p.form->Login();
        break;
    }
}

// Two attendance windows, company 12 with unsaved work and company 20 loaded unchanged; the
// command, and `risposta` at the question about the unsaved work.
struct Caso {
    const char* nome;
    int risposta;
    bool lavoroNellaNuova; // company 12 is in the newer window (asked first)
    bool salvataggioRifiutato;
    bool finisce; // the exit, logout or login goes through
};

const Caso kCasi[] = {
    {"Yes, saved", TUserInterface::Yes, false, false, true},
    {"Yes, save refused", TUserInterface::Yes, false, true, false},
    {"Yes, save refused, work in the newer window", TUserInterface::Yes, true, true, false},
    {"No", TUserInterface::No, false, false, true},
    {"Cancel", TUserInterface::Cancel, false, false, false},
    {"Cancel, work in the newer window", TUserInterface::Cancel, true, false, false},
};

void verifica(Comando comando, const Caso& caso) {
    SCOPED_TRACE(std::string(nome(comando)) + " / " + caso.nome);
    TProgramma p;
    ASSERT_TRUE(p.pronto()) << p.env.server.error().toStdString();
    TFormPresenze* lavoro = nullptr;
    TFormPresenze* altra = nullptr;
    if (caso.lavoroNellaNuova) {
        altra = p.apri(20);
        lavoro = p.apri(12);
    } else {
        lavoro = p.apri(12);
        altra = p.apri(20);
    }
    ASSERT_TRUE(lavoro && altra);
    ASSERT_TRUE(lavoro->grigliaModel().setData(giorno7(*lavoro), QStringLiteral("5")));
    ASSERT_TRUE(lavoro->isDatiModificati());
    if (caso.salvataggioRifiutato) {
        ASSERT_TRUE(p.chiusoDaAltri());
    }
    const QString titolo = p.form->windowTitle();
    p.ui.shown.clear();

    QWidget* mostrata = nullptr;
    p.ui.queueIntanto([&] { mostrata = p.form->mdiArea()->activeSubWindow()->widget(); });
    p.ui.queueAnswer(caso.risposta);
    esegui(p, comando);

    QStringList attese{kDomanda};
    if (caso.salvataggioRifiutato)
        attese << kChiusi;
    EXPECT_EQ(p.ui.texts(), attese);
    EXPECT_EQ(mostrata, lavoro) << "asked over the window it concerns";
    const int put = caso.risposta == TUserInterface::Yes ? 1 : 0;
    EXPECT_EQ(p.put(put), put);

    const QList<TFormPresenze*> aperte = p.finestre();
    if (caso.finisce) {
        EXPECT_TRUE(aperte.isEmpty());
        switch (comando) {
        case Comando::Uscita:
        case Comando::Chiusura:
            EXPECT_FALSE(p.form->isVisible());
            break;
        case Comando::Logout:
            EXPECT_TRUE(p.form->exiting);
            EXPECT_TRUE(p.form->svcParms.Password.isEmpty());
            break;
        case Comando::Login:
            EXPECT_EQ(p.dialoghi, 2);
            EXPECT_FALSE(p.form->exiting);
            break;
        }
        return;
    }
    // The program stays, in the same session, with the work as it was.
    EXPECT_TRUE(p.form->isVisible());
    EXPECT_FALSE(p.form->exiting);
    EXPECT_EQ(p.form->windowTitle(), titolo);
    EXPECT_EQ(p.dialoghi, 1);
    // The unchanged window closed before the one that stayed; one asked later was not asked.
    const QList<TFormPresenze*> restano =
        caso.lavoroNellaNuova ? QList<TFormPresenze*>{altra, lavoro} : QList{lavoro};
    EXPECT_EQ(aperte, restano);
    ASSERT_TRUE(aperte.contains(lavoro));
    EXPECT_TRUE(lavoro->isDatiModificati());
    EXPECT_TRUE(lavoro->documento().isCaricato());
    EXPECT_EQ(lavoro->grigliaModel().testoCella(2, M::colonnaGiorno(7)), "5,00");
}

TEST(Uscita, UscitaWithEachAnswer) {
    for (const Caso& c : kCasi)
        verifica(Comando::Uscita, c);
}

TEST(Uscita, TheCloseBoxWithEachAnswer) {
    for (const Caso& c : kCasi)
        verifica(Comando::Chiusura, c);
}

TEST(Uscita, LogoutWithEachAnswer) {
    for (const Caso& c : kCasi)
        verifica(Comando::Logout, c);
}

TEST(Uscita, ANewLoginWithEachAnswer) {
    for (const Caso& c : kCasi)
        verifica(Comando::Login, c);
}

TEST(Uscita, TheRegisterClosesWithoutAskingAndAWindowAfterTheLogoutHasNoSession) {
    TProgramma p;
    ASSERT_TRUE(p.pronto()) << p.env.server.error().toStdString();
    TFormPresenze* lavoro = p.apri(12);
    ASSERT_TRUE(lavoro);
    ASSERT_TRUE(lavoro->grigliaModel().setData(giorno7(*lavoro), QStringLiteral("5")));
    p.action("btRegistro")->trigger();
    ASSERT_EQ(p.form->mdiArea()->subWindowList().size(), 2);

    // The register, newest, goes without a question; the month's window stays.
    p.ui.queueAnswer(TUserInterface::Cancel);
    p.action("btLogout")->trigger();
    EXPECT_EQ(p.ui.texts(), QStringList{kDomanda});
    EXPECT_EQ(p.finestre(), QList{lavoro});
    EXPECT_EQ(p.form->mdiArea()->subWindowList().size(), 1);
    EXPECT_FALSE(p.form->exiting);

    p.ui.queueAnswer(TUserInterface::No);
    p.action("btLogout")->trigger();
    EXPECT_TRUE(p.finestre().isEmpty());
    ASSERT_TRUE(p.form->exiting);

    // Opened without a session, a window reaches nothing with the ended one's credentials.
    p.ui.shown.clear();
    p.action("btPresenze")->trigger();
    const QList<TFormPresenze*> nuova = p.finestre();
    ASSERT_EQ(nuova.size(), 1);
    EXPECT_EQ(nuova[0]->TBAziende().RecordCount(), 0);
    ASSERT_FALSE(p.ui.shown.isEmpty());
    EXPECT_TRUE(p.ui.shown[0].text.contains("Utente o password non validi"))
        << p.ui.texts().join("|").toStdString();
}

} // namespace
