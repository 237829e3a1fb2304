// Cells copied and pasted between the grids and spreadsheets: the clipboard's text forms.

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Blocks of cells as spreadsheets exchange them through the clipboard.
namespace appunti {

// Tab-separated text: rows end with CR LF or LF, cells are separated by tabs; a cell that
// begins with a double quote runs to the closing quote and may hold tabs, line breaks and
// doubled quotes. The last line break ends the last row, it does not add an empty one.
QList<QStringList> leggiTsv(const QString& testo);
// Rows of cells as tab-separated text, a line break after each row; a cell that holds a tab,
// a line break or a double quote is quoted.
QString scriviTsv(const QList<QStringList>& righe);
// One cell for a text whose cells are separated by `separatore`: quoted (quotes doubled)
// when it holds the separator, a line break or a double quote, as it is otherwise.
QString campo(const QString& cella, QChar separatore);
// One text cell of a file that a spreadsheet opens: as campo, after an apostrophe when the text
// begins with '=', '+', '-', '@', a tab or a carriage return, so that it is never taken for a
// formula.
QString campoTesto(const QString& cella, QChar separatore);
// The same block as an HTML table, for targets that take rich text.
QString scriviHtml(const QList<QStringList>& righe);

} // namespace appunti
