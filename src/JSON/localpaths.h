// Where the program's local files go: beside the program for a portable installation,
// otherwise in the per-user folder, always readable by the user only.

#pragma once

#include <QFileDevice>
#include <QString>

// Folders of the program's local files; each ends with a separator.
namespace localpaths {

// The folder of the program file.
QString programFolder();
// Replaces the program folder (tests); an empty path restores it.
void setProgramFolder(const QString& path);

// The per-user folder: LOCALAPPDATA/Quorvenda/ when LOCALAPPDATA is set, otherwise the
// platform's per-user data folder + Quorvenda/. Created when missing; raises
// TError("LocalOption : Accesso negato") when it cannot be created.
QString perUserFolder();

// The program folder when the user may write there, otherwise the per-user folder.
QString programOrUserFolder();
// The folder `name` beside the program when the user may write there (a portable
// installation): it is there and writable, or it is missing and the program folder is
// writable. Otherwise `name` in the per-user folder. Not created here.
QString programOrUserSubfolder(const QString& name);
// Makes the folder `dir` when it is missing, for the user only; true when it is there.
bool makePrivateFolder(const QString& dir);

// Permissions of the files the program writes for the user (logins, options, states,
// trace, print-outs): read and write by the user only.
inline constexpr QFileDevice::Permissions kPrivateFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Gives an open file (for a QSaveFile, its temporary file) those permissions.
bool setPrivate(QFileDevice& file);

} // namespace localpaths
