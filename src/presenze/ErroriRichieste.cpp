// A failed request's cause read from its reply, and each failure shown once per cause within
// a batch and written to the log.

#include "presenze/ErroriRichieste.h"

#include "JSON/jsonapi.h"
#include "JSON/jsonhttp.h"
#include "JSON/userinterface.h"

// Builds request components whose error callback leads back to one TErroriRichieste. A failing
// component has its cause logged, then segnala counts the failure, notes whether the server was
// reached and shows the box. The log and the box take their text from causa, whose scan does not
// stop at the first match, so the key met last wins.
QString TErroriRichieste::causa(const TJson* response) {
    const TJson* later = nullptr;
    if (response != nullptr && response->is_object())
        for (auto it = response->begin(); it != response->end(); ++it)
            if (it.key() == "msg" || it.key() == "error")
                later = &it.value();
    if (later == nullptr)
        return QStringLiteral("il server non ha indicato il motivo.");
    return later->is_string() ? QString::fromStdString(later->get<std::string>())
                              : QString::fromStdString(later->dump());
}

std::unique_ptr<TJSONApi> TErroriRichieste::componente(TJSONServerConnection& connessione,
                                                       const char* nome, const QString& cosa,
                                                       std::function<void(const QString&)> log) {
    auto api = std::make_unique<TJSONApi>();
    api->setObjectName(QLatin1String(nome));
    api->SetServerConnection(&connessione);
    // The callback keeps a plain `this`, so this object must outlive the component. Logging comes
    // before segnala, so a cause whose box is held back in a batch still reaches the log.
    api->SetOnError([this, cosa, log = std::move(log)](TJSONApi& sender, const TJson* response,
                                                       const TJSONApiArgs&) {
        if (log)
            log(QStringLiteral("< Ko %1 %2").arg(sender.objectName(), causa(response)));
        segnala(sender, cosa, response);
    });
    return api;
}

void TErroriRichieste::segnala(const TJSONApi& sender, const QString& cosa, const TJson* response) {
    ++FNumero;
    FSenzaRisposta = sender.HTTP().SockLastError != 0;
    const QString motivo = causa(response);
    // Only the cause is compared, not `cosa`: two different requests failing for one reason give
    // one box, naming the first.
    if (FLotti > 0) {
        if (FMostrate.contains(motivo))
            return;
        FMostrate.append(motivo);
    }
    TUserInterface::current().messageBox(
        TUserInterface::Kind::Error, cosa + QStringLiteral("\r\r") + motivo, TUserInterface::Ok);
}
