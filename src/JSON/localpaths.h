#pragma once

#include <QString>

// Folders of the program's local files; each ends with a separator.
namespace localpaths {

// The folder of the program file.
QString programFolder();

// The per-user folder: LOCALAPPDATA/Quorvenda/ when LOCALAPPDATA is set, otherwise the
// platform's per-user data folder + Quorvenda/. Created when missing; raises
// TError("LocalOption : Accesso negato") when it cannot be created.
QString perUserFolder();

// The program folder when the user may write there, otherwise the per-user folder.
QString programOrUserFolder();

} // namespace localpaths
