// The program's message boxes: Italian captions and buttons, centred, above all windows.

#pragma once

#include "JSON/userinterface.h"

#include <QString>

// Shows `Text` with the dialog type and buttons (TUserInterface::Button codes) and
// returns the button that closed the box.
int QV_MessageBox(const QString& Text, TUserInterface::Kind DlgType, int Buttons);
// A warning with the single button OK.
void WarningMsgBox(const QString& Messaggio);
// A question with Yes and No; returns TUserInterface::Yes or TUserInterface::No.
int RichiestaMsgBox(const QString& Messaggio);

// The caption of a message box of the given type.
QString MsgDlgCaption(TUserInterface::Kind DlgType);
