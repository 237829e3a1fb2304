// The program as its main wires it, logged in to the demo server, for the tests of what the
// main window and its attendance windows do together.

#pragma once

#include "app/MDIFormU.h"
#include "azioni.h"
#include "logindriver.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/registro/FormRegistroMese.h"
#include "shellfixtures.h"
#include "testui.h"
#include "windowenv.h"
#include "JSON/cliServiceU.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

// The program logged in to the demo server. The login dialog's port stops at 9999: the login
// check goes to a small server that sends it on to the demo server, whose place the session
// then takes.
class TProgramma {
public:
    TProgramma() {
        if (!env.ok())
            return;
        accesso.redirectTo(env.server.origin().toStdString());
        TShellServices services;
        services.secrets = &secrets;
        services.showLogin = [this](TFormLogin& dialog) {
            ++dialoghi;
            TLoginControls c(dialog);
            c.fill("studio", "http://127.0.0.1", accesso.port(), "demo", "demo", false);
            c.login->click();
        };
        services.newChild = [](TJSONServerConnection& svcParms,
                               std::function<void(const QString&)> log) -> QWidget* {
            return new TFormPresenze(svcParms, std::move(log));
        };
        services.newRegistro = [](TJSONServerConnection& svcParms,
                                  std::function<void(const QString&)> log,
                                  std::function<QWidget*()> apriPresenze) -> QWidget* {
            return new TFormRegistroMese(svcParms, std::move(log), std::move(apriPresenze));
        };
        form = std::make_unique<TMDIForm>(std::move(services));
        form->start();
    }
    ~TProgramma() {
        for (TFormPresenze* w : finestre())
            w->setPresenzeModificate(false);
        form.reset();
    }
    TProgramma(const TProgramma&) = delete;
    TProgramma& operator=(const TProgramma&) = delete;

    bool pronto() const { return env.ok() && form && !form->exiting; }

    QAction* action(const char* nome) const { return form->findChild<QAction*>(nome); }
    // "Presenze": a new attendance window, with company `azienda`, March 2024 loaded.
    TFormPresenze* apri(int azienda) {
        action("btPresenze")->trigger();
        auto* w = qobject_cast<TFormPresenze*>(
            form->mdiArea()->subWindowList(QMdiArea::CreationOrder).last()->widget());
        if (w == nullptr || !apriMese(*w, azienda, QStringLiteral("Marzo"), 2024, "1"))
            return nullptr;
        w->gestiGriglia().mouseMove();
        return w;
    }
    // The attendance windows still open, oldest first.
    QList<TFormPresenze*> finestre() const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<TFormPresenze*> out;
        if (form)
            for (QMdiSubWindow* s : form->mdiArea()->subWindowList(QMdiArea::CreationOrder))
                if (auto* w = qobject_cast<TFormPresenze*>(s->widget()))
                    out.append(w);
        return out;
    }
    // The PUTs of a month logged; the server logs a request after answering it, so the count
    // is awaited until it reaches `almeno`.
    int put(int almeno = 0) const { return env.server.requests({"PUT ", "/presenze?"}, almeno); }
    // A colleague sends the close of work of company 12, March 2024.
    bool chiusoDaAltri() {
        TcliService altro(env.conn);
        return altro.Get("aziende/12/presenze.pdf?dal=2024-03-01&al=2024-03-31&email=true");
    }

    TWindowEnv env;
    TUserServer accesso;
    TMemorySecretStore secrets;
    TTestUserInterface ui;
    int dialoghi = 0;
    std::unique_ptr<TMDIForm> form;
};
