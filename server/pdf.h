// The print-outs of presenze-devserver: plain text set as a PDF, without a PDF library.

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A plain PDF document of A4 pages: `title` in bold on top of every page, then `lines` in a
// fixed-width font, as many per page as fit. Characters outside Latin-1 print as "?".
QByteArray textPdf(const QString& title, const QStringList& lines);
