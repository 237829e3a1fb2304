// A PDF written by hand: the text's Latin-1 literals, the pages' content streams, the objects
// and the cross-reference table.

#include "pdf.h"

#include <vector>

namespace {

// Sets lines of text on A4 pages, measured in points, and returns the finished PDF as bytes.
// textPdf gathers the objects in a TPdfBuilder and calls finish() last, which writes them in order
// and notes their offsets for the cross-reference table. The catalog and the page tree get their
// ids first and their bodies at the end, because each page names its parent before the list of
// pages is complete.
constexpr int kPageWidth = 595;
constexpr int kPageHeight = 842;
constexpr int kMargin = 40;
constexpr int kLineHeight = 11;
// 30 points separate the title from the first line: (842 - 80 - 30) / 11 gives 66 lines, the last
// at height 57, above the margin.
constexpr int kLinesPerPage = (kPageHeight - 2 * kMargin - 30) / kLineHeight;

// A PDF string literal in WinAnsi (Latin-1 for the letters in use).
QByteArray literal(const QString& text) {
    QByteArray out = "(";
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // One byte per character: the euro sign, a tab or a line break becomes a question mark.
        const char c = u < 0x20 || u > 0xFF ? '?' : static_cast<char>(u);
        // An unescaped parenthesis could end the literal early, and a backslash would start an
        // escape.
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

// An object's id is its position counted from 1; none is removed, so ids already written into
// other bodies stay right.
class TPdfBuilder {
public:
    int add(const QByteArray& body) {
        FObjects.push_back(body);
        return static_cast<int>(FObjects.size());
    }
    void set(int id, const QByteArray& body) { FObjects[static_cast<size_t>(id - 1)] = body; }

    QByteArray finish(int root) const {
        QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        std::vector<qsizetype> offsets;
        for (size_t i = 0; i < FObjects.size(); ++i) {
            // Taken before the object is appended, as the table must point at its first byte.
            offsets.push_back(out.size());
            out += QByteArray::number(static_cast<qulonglong>(i + 1)) + " 0 obj\n" + FObjects[i] +
                   "\nendobj\n";
        }
        const qsizetype xref = out.size();
        // One more than the objects, for entry 0, the head of the free list.
        out += "xref\n0 " + QByteArray::number(static_cast<qulonglong>(FObjects.size() + 1)) +
               "\n0000000000 65535 f \n";
        // The format fixes each entry at 20 bytes: 10 digits of offset and 10 characters after
        // them, including the space before the line end.
        for (qsizetype off : offsets)
            out += QByteArray::number(static_cast<qlonglong>(off)).rightJustified(10, '0') +
                   " 00000 n \n";
        out += "trailer\n<< /Size " +
               QByteArray::number(static_cast<qulonglong>(FObjects.size() + 1)) + " /Root " +
               QByteArray::number(root) + " 0 R >>\nstartxref\n" +
               QByteArray::number(static_cast<qlonglong>(xref)) + "\n%%EOF\n";
        return out;
    }

private:
    std::vector<QByteArray> FObjects;
};

QByteArray stream(const QByteArray& content) {
    // The length covers the content alone, not the line break before "endstream".
    return "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
           "\nendstream";
}

} // namespace

QByteArray textPdf(const QString& title, const QStringList& lines) {
    TPdfBuilder pdf;
    // Empty for now; set() fills it and the page tree after the loop.
    const int catalog = pdf.add({});
    const int pages = pdf.add({});
    const int bold = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold "
                             "/Encoding /WinAnsiEncoding >>");
    const int mono = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier "
                             "/Encoding /WinAnsiEncoding >>");
    const QByteArray resources = "<< /Font << /F1 " + QByteArray::number(bold) + " 0 R /F2 " +
                                 QByteArray::number(mono) + " 0 R >> >>";

    QByteArray kids;
    int pageCount = 0;
    // Rounds up, so 67 lines take 2 pages, and an empty list still gives one page with the title.
    const qsizetype total =
        std::max<qsizetype>(1, (lines.size() + kLinesPerPage - 1) / kLinesPerPage);
    for (qsizetype p = 0; p < total; ++p) {
        QByteArray content = "BT /F1 13 Tf " + QByteArray::number(kMargin) + " " +
                             QByteArray::number(kPageHeight - kMargin) + " Td " + literal(title) +
                             " Tj ET\n";
        // TL sets the step that each T* below moves down by. A new BT starts again from the page's
        // origin, so the positions are absolute.
        content += "BT /F2 9 Tf " + QByteArray::number(kLineHeight) + " TL " +
                   QByteArray::number(kMargin) + " " +
                   QByteArray::number(kPageHeight - kMargin - 30) + " Td\n";
        const qsizetype end = std::min<qsizetype>(lines.size(), (p + 1) * kLinesPerPage);
        for (qsizetype i = p * kLinesPerPage; i < end; ++i)
            content += literal(lines[i]) + " Tj T*\n";
        content += "ET\n";
        content += "BT /F2 8 Tf " + QByteArray::number(kPageWidth - kMargin - 60) + " " +
                   QByteArray::number(kMargin / 2) + " Td " +
                   literal(QStringLiteral("Pagina %1 di %2").arg(p + 1).arg(total)) + " Tj ET\n";
        const int contentId = pdf.add(stream(content));
        const int page = pdf.add("<< /Type /Page /Parent " + QByteArray::number(pages) +
                                 " 0 R /MediaBox [0 0 " + QByteArray::number(kPageWidth) + " " +
                                 QByteArray::number(kPageHeight) + "] /Resources " + resources +
                                 " /Contents " + QByteArray::number(contentId) + " 0 R >>");
        kids += QByteArray::number(page) + " 0 R ";
        ++pageCount;
    }
    // The count must match the number of references in Kids, so both grow together in the loop.
    pdf.set(pages, "<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " +
                       QByteArray::number(pageCount) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pages) + " 0 R >>");
    return pdf.finish(catalog);
}
