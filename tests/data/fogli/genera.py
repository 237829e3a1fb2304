#!/usr/bin/env python3
"""Writes the spreadsheets of the tests of foglio.cpp and of the import: small XLSX and ODS
files, a month of the demo server in both layouts, and the damaged or hostile ones.
Standard library only; run it from any folder, it writes beside itself. The output is the
same on every run (fixed dates in the zip)."""

import io
import os
import struct
import warnings
import zipfile

QUI = os.path.dirname(os.path.abspath(__file__))
DATA = (2024, 1, 1, 0, 0, 0)


def archivio(voci, zip64=False):
    """A zip of (name, bytes, compress) entries, in this order. With zip64 every size and
    offset is written in the ZIP64 records, as writers of large archives do."""
    buf = io.BytesIO()
    limiti = zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT
    if zip64:
        zipfile.ZIP64_LIMIT = zipfile.ZIP_FILECOUNT_LIMIT = 0
    try:
        with zipfile.ZipFile(buf, "w") as z:
            for nome, dati, comprimi in voci:
                info = zipfile.ZipInfo(nome, DATA)
                info.compress_type = zipfile.ZIP_DEFLATED if comprimi else zipfile.ZIP_STORED
                z.writestr(info, dati)
    finally:
        zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = limiti
    dati = buf.getvalue()
    if zip64:
        # The end record's counts, size and offset all-ones: only the ZIP64 one tells them.
        dati = bytearray(dati)
        fine = dati.rfind(b"PK\x05\x06")
        struct.pack_into("<HHII", dati, fine + 8, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF)
        dati = bytes(dati)
    return dati


def scrivi(nome, dati):
    with open(os.path.join(QUI, nome), "wb") as f:
        f.write(dati)


def voce_centrale(dati, voce):
    """Where the central directory's record of the entry `voce` starts in the zip `dati`."""
    nome = voce.encode()
    pos = dati.find(b"PK\x01\x02")
    while pos >= 0:
        lnome, lextra, lcommento = struct.unpack_from("<HHH", dati, pos + 28)
        if bytes(dati[pos + 46:pos + 46 + lnome]) == nome:
            return pos
        pos = dati.find(b"PK\x01\x02", pos + 46 + lnome + lextra + lcommento)
    raise KeyError(voce)


def dichiara_dimensione(dati, voce, dimensione):
    """The zip `dati` with the central directory declaring `dimensione` uncompressed bytes
    for the entry `voce` (the data and the local header unchanged)."""
    dati = bytearray(dati)
    struct.pack_into("<I", dati, voce_centrale(dati, voce) + 24, dimensione)
    return bytes(dati)


def dichiara_dimensione64(dati, voce, dimensione):
    """The same in the ZIP64 extra field of the entry's central record, which must have one."""
    dati = bytearray(dati)
    pos = voce_centrale(dati, voce)
    lnome, lextra = struct.unpack_from("<HH", dati, pos + 28)
    extra = pos + 46 + lnome
    while extra < pos + 46 + lnome + lextra:
        tipo, lunghezza = struct.unpack_from("<HH", dati, extra)
        if tipo == 1:
            struct.pack_into("<Q", dati, extra + 4, dimensione)
            return bytes(dati)
        extra += 4 + lunghezza
    raise KeyError(voce)


def dichiara_crc(dati, voce, crc):
    """The zip `dati` with both headers of the entry `voce` declaring the checksum `crc`."""
    dati = bytearray(dati)
    pos = voce_centrale(dati, voce)
    struct.pack_into("<I", dati, pos + 16, crc)
    (locale,) = struct.unpack_from("<I", dati, pos + 42)
    struct.pack_into("<I", dati, locale + 14, crc)
    return bytes(dati)


# --- XLSX -----------------------------------------------------------------------------

NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
NS_R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
TIPO = "application/vnd.openxmlformats-officedocument.spreadsheetml"
XML = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

CONTENT_TYPES = XML + f"""<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="{TIPO}.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{TIPO}.worksheet+xml"/>
<Override PartName="/xl/worksheets/sheet2.xml" ContentType="{TIPO}.worksheet+xml"/>
<Override PartName="/xl/styles.xml" ContentType="{TIPO}.styles+xml"/>
<Override PartName="/xl/sharedStrings.xml" ContentType="{TIPO}.sharedStrings+xml"/>
</Types>"""

RELS = XML + f"""<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""

WORKBOOK = XML + f"""<workbook {NS} {NS_R}>
<sheets><sheet name="Ore" sheetId="1" r:id="rId1"/><sheet name="Altro" sheetId="2" r:id="rId2"/></sheets>
<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">Ore!$A$1:$H$5</definedName></definedNames>
</workbook>"""

# The sheets before the styles and the strings, as some programs write them.
WORKBOOK_RELS = XML + f"""<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="{REL}/worksheet" Target="worksheets/sheet2.xml"/>
<Relationship Id="rId3" Type="{REL}/styles" Target="styles.xml"/>
<Relationship Id="rId4" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>"""

# Cell formats: 0 general, 1 built-in date (14), 2 custom date, 3 built-in time h:mm (20),
# 4 a number with "days" in quotes (not a date), 5 custom date with a locale tag.
STYLES = XML + f"""<styleSheet {NS}>
<numFmts count="3">
<numFmt numFmtId="164" formatCode="dd/mm/yyyy"/>
<numFmt numFmtId="165" formatCode="0.00&quot; days&quot;"/>
<numFmt numFmtId="166" formatCode="[$-410]d\\ mmmm\\ yyyy;@"/>
</numFmts>
<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>
<fills count="1"><fill><patternFill patternType="none"/></fill></fills>
<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>
<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>
<cellXfs count="6">
<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>
<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>
<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>
<xf numFmtId="20" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>
<xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>
<xf numFmtId="166" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>
</cellXfs>
<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>
</styleSheet>"""

SHARED = XML + f"""<sst {NS} count="7" uniqueCount="7">
<si><t>Dipendente</t></si><si><t>Data</t></si><si><t>Ore</t></si><si><t>Causale</t></si>
<si><t>Rossi Mario</t></si><si><t>Bianchi Società</t></si>
<si><r><rPr><b/></rPr><t>No</t></r><r><t>ta €</t></r></si>
</sst>"""

# Row 4 is missing (an empty row); D5 is a formula without a cached result; G5 is styled
# but empty.
SHEET1 = XML + f"""<worksheet {NS} {NS_R}><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c></row>
<row r="2"><c r="A2" t="s"><v>4</v></c><c r="B2" s="1"><v>45352</v></c><c r="C2"><v>8</v></c><c r="D2" t="inlineStr"><is><t>Ordinario</t></is></c></row>
<row r="3"><c r="A3" t="s"><v>5</v></c><c r="B3" s="2"><v>45353</v></c><c r="C3"><v>7.5</v></c><c r="D3"><f>C3*2</f><v>15</v></c><c r="E3" t="str"><f>A3&amp;"!"</f><v>Bianchi Società!</v></c><c r="F3" s="2"><f>B3+1</f><v>45354</v></c></row>
<row r="5"><c r="B5" t="s"><v>6</v></c><c r="C5" s="3"><v>0.5</v></c><c r="D5"><f>1+1</f></c><c r="E5" s="4"><v>2.5</v></c><c r="F5" t="b"><v>1</v></c><c r="G5" s="5"><v>45355.75</v></c><c r="H5" s="1"/></row>
</sheetData></worksheet>"""

SHEET2 = XML + f"""<worksheet {NS}><sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><t>Altro foglio</t></is></c></row>
</sheetData></worksheet>"""


# A number in the last column of 130 rows: laid out in rows, more than 2,000,000 cells.
SHEET_LARGO = XML + f"""<worksheet {NS}><sheetData>
{"".join(f'<row r="{r}"><c r="XFD{r}"><v>1</v></c></row>' for r in range(1, 131))}
</sheetData></worksheet>"""


def xlsx(foglio=SHEET1, stringhe=SHARED, zip64=False, comprimi=True):
    return archivio([
        ("[Content_Types].xml", CONTENT_TYPES, True),
        ("_rels/.rels", RELS, True),
        ("xl/workbook.xml", WORKBOOK, True),
        ("xl/_rels/workbook.xml.rels", WORKBOOK_RELS, True),
        ("xl/worksheets/sheet1.xml", foglio, comprimi),
        ("xl/worksheets/sheet2.xml", SHEET2, True),
        ("xl/styles.xml", STYLES, True),
        ("xl/sharedStrings.xml", stringhe, True),
    ], zip64)


# --- ODS ------------------------------------------------------------------------------

MIME_ODS = "application/vnd.oasis.opendocument.spreadsheet"
NS_ODF = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"')


def manifest(mime):
    return XML + f"""<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
<manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="{mime}"/>
<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
</manifest:manifest>"""


def stringa(testo, ripetute=1):
    rip = f' table:number-columns-repeated="{ripetute}"' if ripetute > 1 else ""
    return f'<table:table-cell office:value-type="string"{rip}><text:p>{testo}</text:p></table:table-cell>'


# Row 3 is empty; row 4 starts with two empty cells; row 5 repeats a number; the sheet ends
# with the repeated empty rows and columns a spreadsheet program writes.
CONTENT = XML + f"""<office:document-content {NS_ODF} office:version="1.2">
<office:body><office:spreadsheet>
<table:table table:name="Ore">
<table:table-column table:number-columns-repeated="1024"/>
<table:table-row>{stringa("Dipendente")}{stringa("Data")}{stringa("Ore")}{stringa("Causale")}</table:table-row>
<table:table-row>{stringa("Rossi Mario")}<table:table-cell office:value-type="date" office:date-value="2024-03-01"><text:p>01/03/24</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="8"><text:p>8</text:p></table:table-cell>{stringa("Ordinario")}</table:table-row>
<table:table-row><table:table-cell table:number-columns-repeated="1024"/></table:table-row>
<table:table-row><table:table-cell table:number-columns-repeated="2"/><table:table-cell office:value-type="float" office:value="7.5"><text:p>7,5</text:p></table:table-cell>{stringa("Società €")}<table:table-cell table:number-columns-repeated="1020"/></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="6" table:number-columns-repeated="2"><text:p>6</text:p></table:table-cell><table:table-cell office:value-type="date" office:date-value="2024-03-04T08:30:00"><text:p>04/03/24 08:30</text:p></table:table-cell></table:table-row>
<table:table-row table:number-rows-repeated="1048571"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>
</table:table>
<table:table table:name="Altro"><table:table-row>{stringa("Altro foglio")}</table:table-row></table:table>
</office:spreadsheet></office:body></office:document-content>"""


# One number repeated over 3,000,000 columns: a few bytes that stand for too many cells.
CONTENT_RIPETUTO = XML + f"""<office:document-content {NS_ODF} office:version="1.2">
<office:body><office:spreadsheet><table:table table:name="Ore"><table:table-row>
<table:table-cell office:value-type="float" office:value="1" table:number-columns-repeated="3000000"><text:p>1</text:p></table:table-cell>
</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>"""


def ods(contenuto=CONTENT):
    return archivio([
        ("mimetype", MIME_ODS, False),
        ("META-INF/manifest.xml", manifest(MIME_ODS), True),
        ("content.xml", contenuto, True),
    ])


def odt():
    mime = "application/vnd.oasis.opendocument.text"
    contenuto = XML + f'<office:document-content {NS_ODF} office:version="1.2"/>'
    return archivio([
        ("mimetype", mime, False),
        ("META-INF/manifest.xml", manifest(mime), True),
        ("content.xml", contenuto, True),
    ])


# --- A month of the demo server (company 12, March 2024), as a client would send it ------

def colonna(c):
    nome = ""
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        nome = chr(65 + r) + nome
    return nome


def foglio_xlsx(righe):
    """An XLSX of one sheet from rows of cells: str (shared string), int or float (number),
    ("data", serial) (a date cell), None (empty)."""
    stringhe = []
    xml_righe = []
    for r, riga in enumerate(righe, 1):
        celle = []
        for c, v in enumerate(riga):
            rif = f"{colonna(c)}{r}"
            if v is None:
                continue
            if isinstance(v, str):
                if v not in stringhe:
                    stringhe.append(v)
                celle.append(f'<c r="{rif}" t="s"><v>{stringhe.index(v)}</v></c>')
            elif isinstance(v, tuple):
                celle.append(f'<c r="{rif}" s="2"><v>{v[1]}</v></c>')
            else:
                celle.append(f'<c r="{rif}"><v>{v}</v></c>')
        xml_righe.append(f'<row r="{r}">{"".join(celle)}</row>')
    foglio = XML + f"<worksheet {NS} {NS_R}><sheetData>{''.join(xml_righe)}</sheetData></worksheet>"
    sst = XML + f'<sst {NS} count="{len(stringhe)}" uniqueCount="{len(stringhe)}">' + "".join(
        f"<si><t>{t}</t></si>" for t in stringhe) + "</sst>"
    return xlsx(foglio, sst)


def foglio_ods(righe):
    """The same rows as an ODS; a date cell is ("data", "yyyy-mm-dd")."""
    xml_righe = []
    for riga in righe:
        celle = []
        for v in riga:
            if v is None:
                celle.append("<table:table-cell/>")
            elif isinstance(v, str):
                celle.append(stringa(v))
            elif isinstance(v, tuple):
                celle.append(f'<table:table-cell office:value-type="date" office:date-value="{v[2]}">'
                             f"<text:p>{v[2]}</text:p></table:table-cell>")
            else:
                celle.append(f'<table:table-cell office:value-type="float" office:value="{v}">'
                             f"<text:p>{v}</text:p></table:table-cell>")
        xml_righe.append(f"<table:table-row>{''.join(celle)}</table:table-row>")
    contenuto = XML + f"""<office:document-content {NS_ODF} office:version="1.2">
<office:body><office:spreadsheet><table:table table:name="Marzo">{"".join(xml_righe)}</table:table>
</office:spreadsheet></office:body></office:document-content>"""
    return ods(contenuto)


def data(giorno):
    """A date cell of March 2024: its Excel serial and its ISO text."""
    return ("data", 45351 + giorno, f"2024-03-{giorno:02d}")


# One row per employee, day and causale: Rossi by codice fiscale and by code, an employee
# the month does not have.
MARZO_GIORNI = [
    ["Codice fiscale", "Data", "Causale", "Ore"],
    ["RSSMRA80A01F205X", data(7), 1, 5.5],
    [1001, data(8), 21, 2],
    [9999, data(7), 1, 4],
]

# One row per employee and causale, the days across as the grid copies them.
MARZO_COLONNE = [["Matricola", "Causale"] + list(range(1, 32)),
                 [1001, 1] + [5.5 if g == 7 else 6 if g == 12 else None for g in range(1, 32)],
                 [1001, 21] + [2 if g == 8 else None for g in range(1, 32)]]


def main():
    scrivi("marzo-giorni.xlsx", foglio_xlsx(MARZO_GIORNI))
    scrivi("marzo-giorni.ods", foglio_ods(MARZO_GIORNI))
    scrivi("marzo-colonne.xlsx", foglio_xlsx(MARZO_COLONNE))
    scrivi("marzo-colonne.ods", foglio_ods(MARZO_COLONNE))
    scrivi("presenze.xlsx", xlsx())
    scrivi("presenze.ods", ods())
    # Damaged: cut in half, so that the zip's index is missing.
    scrivi("troncato.xlsx", xlsx()[: len(xlsx()) // 2])
    # A zip bomb as its index tells it: the sheet would take 3.5 GB once decompressed.
    scrivi("bomba.xlsx", dichiara_dimensione(xlsx(), "xl/worksheets/sheet1.xml", 0xD0000000))
    # The index lies the other way: the sheet is larger than the 40 bytes declared.
    scrivi("bugiardo.xlsx", dichiara_dimensione(xlsx(), "xl/worksheets/sheet1.xml", 40))
    # The index promises more than the sheet holds.
    scrivi("corto.xlsx", dichiara_dimensione(xlsx(), "xl/worksheets/sheet1.xml",
                                             len(SHEET1.encode()) + 100))
    # The same sheet stored, its sizes true; and a stored sheet whose bytes changed after its
    # checksum was written: Rossi's 8 hours of March 1st became 9, still good XML.
    scrivi("memorizzato.xlsx", xlsx(comprimi=False))
    alterato = xlsx(comprimi=False).replace(b"<v>8</v>", b"<v>9</v>")
    assert alterato != xlsx(comprimi=False)
    scrivi("alterato.xlsx", alterato)
    # Every size and offset in the ZIP64 records.
    scrivi("zip64.xlsx", xlsx(zip64=True))
    # A zip bomb as the ZIP64 index tells it: a terabyte.
    scrivi("bomba64.xlsx", dichiara_dimensione64(xlsx(zip64=True), "xl/worksheets/sheet1.xml",
                                                 1 << 40))
    # A compressed sheet whose checksum is not its own.
    scrivi("controllo.xlsx", dichiara_crc(xlsx(), "xl/worksheets/sheet1.xml", 0x12345678))
    # Two sheets under one name: which one counts is not told.
    voci_doppie = [("[Content_Types].xml", CONTENT_TYPES, True), ("_rels/.rels", RELS, True),
                   ("xl/workbook.xml", WORKBOOK, True),
                   ("xl/_rels/workbook.xml.rels", WORKBOOK_RELS, True),
                   ("xl/worksheets/sheet1.xml", SHEET1, True),
                   ("xl/worksheets/sheet1.xml", SHEET2, True)]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        scrivi("doppio.xlsx", archivio(voci_doppie))
    # Zips that are neither: a text document, and an archive of a text file.
    scrivi("testo.odt", odt())
    scrivi("archivio.zip", archivio([("leggimi.txt", "Ore di marzo\n", True)]))
    # Too many cells, in two ways.
    scrivi("larga.xlsx", xlsx(SHEET_LARGO))
    scrivi("ripetuta.ods", ods(CONTENT_RIPETUTO))


if __name__ == "__main__":
    main()
