// The program's message boxes through the installed user interface, and their Italian
// captions.

#include "app/FormatKeyU.h"

// Every box here ends in QV_MessageBox, which hands the text to the currently installed
// TUserInterface and returns the button it reports. The warning and the question only fix the kind
// and the buttons. MsgDlgCaption stands apart and supplies a title for a given kind.
int QV_MessageBox(const QString& Text, TUserInterface::Kind DlgType, int Buttons) {
    return TUserInterface::current().messageBox(DlgType, Text, Buttons);
}

void WarningMsgBox(const QString& Messaggio) {
    QV_MessageBox(Messaggio, TUserInterface::Kind::Warning, TUserInterface::Ok);
}

int RichiestaMsgBox(const QString& Messaggio) {
    return QV_MessageBox(Messaggio, TUserInterface::Kind::Confirmation,
                         TUserInterface::Yes | TUserInterface::No);
}

QString MsgDlgCaption(TUserInterface::Kind DlgType) {
    switch (DlgType) {
    case TUserInterface::Kind::Warning:
        return QStringLiteral("Attenzione !");
    case TUserInterface::Kind::Error:
        return QStringLiteral("Errore");
    case TUserInterface::Kind::Information:
        return QStringLiteral("Informazione");
    case TUserInterface::Kind::Confirmation:
        return QStringLiteral("Conferma");
    // Leaves the switch for the program's name below, the caption for a kind without one of its
    // own.
    case TUserInterface::Kind::Plain:
        break;
    }
    return QStringLiteral("KRV58 4100 Presenze");
}
