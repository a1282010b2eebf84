/*
 * Prepares a PDF written by Qt for archiving. `xmpMetadata` builds the XMP packet from a
 * `DocumentInfo`, and `withDocumentInfo` appends an incremental update whose information
 * dictionary carries the same fields. Both take their dates from the one `created` time converted
 * to UTC, so the two descriptions agree. `flattened` paints an image with transparency onto a
 * solid backdrop, because the archival writer would otherwise drop its alpha channel.
 */
#include "features/pdf/domain/pdf_archive.h"

#include <QPainter>
#include <QRegularExpression>

namespace pdfarchive {

namespace {

// Replaces &, <, > and " with entities so user text cannot break the XML around it.
QString xmlEscaped(const QString &text) { return text.toHtmlEscaped(); }

// A PDF text string: UTF-16BE with its byte order mark, in hex, so that any script survives.
QByteArray pdfText(const QString &text)
{
    // Worked: "Aé" becomes FE FF 00 41 00 E9, written as <FEFF004100E9>; characters beyond the
    // basic plane are already surrogate pairs in a QString, so each comes out as two 16-bit units.
    QByteArray utf16("\xFE\xFF", 2);
    for (const QChar c : text) {
        utf16.append(char(c.unicode() >> 8));
        utf16.append(char(c.unicode() & 0xFF));
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

QByteArray pdfDate(const QDateTime &when)
{
    // A literal PDF date string: the UTC time as 14 digits between "(D:" and "Z)".
    return "(D:" + when.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)";
}

QString xmpDate(const QDateTime &when) { return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")); }

} // namespace

QByteArray xmpMetadata(const DocumentInfo &info)
{
    // The one date fills the creation, modification and metadata dates alike; only the text fields
    // need escaping.
    const QString date = xmpDate(info.created);
    const QString xmp =
        QStringLiteral("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                       " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                       "  <rdf:Description rdf:about=\"\"\n"
                       "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                       "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                       "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
                       "    xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
                       "   <dc:format>application/pdf</dc:format>\n"
                       "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
                       "   <dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
                       "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%3</rdf:li></rdf:Alt></dc:description>\n"
                       "   <xmp:CreatorTool>%4</xmp:CreatorTool>\n"
                       "   <xmp:CreateDate>%5</xmp:CreateDate>\n"
                       "   <xmp:ModifyDate>%5</xmp:ModifyDate>\n"
                       "   <xmp:MetadataDate>%5</xmp:MetadataDate>\n"
                       "   <pdf:Producer>%6</pdf:Producer>\n"
                       "   <pdfaid:part>2</pdfaid:part>\n"
                       "   <pdfaid:conformance>B</pdfaid:conformance>\n"
                       "  </rdf:Description>\n"
                       " </rdf:RDF>\n"
                       "</x:xmpmeta>\n"
                       "<?xpacket end=\"w\"?>")
            .arg(xmlEscaped(info.title), xmlEscaped(info.author), xmlEscaped(info.subject), xmlEscaped(info.creator),
                 date, xmlEscaped(info.producer));
    // The packet is returned as UTF-8 bytes.
    return xmp.toUtf8();
}

QByteArray withDocumentInfo(const QByteArray &pdf, const DocumentInfo &info)
{
    // The last trailer: what the update must repeat, and where the previous cross-reference table is.
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    // Both searches run from the end, so in a file that already has updates they find the newest
    // trailer and its startxref.
    const qsizetype startAt = pdf.lastIndexOf("startxref");
    // No trailer, or a startxref before it, means the layout is not understood, and the bytes go
    // back unchanged.
    if (trailerAt < 0 || startAt < trailerAt)
        return pdf;
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startAt - trailerAt));
    const QString tail = QString::fromLatin1(pdf.mid(startAt));
    const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer);
    const auto root = QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailer);
    // Only an information dictionary of generation 0 is matched, because the replacement below is
    // written with generation 00000.
    const auto infoRef = QRegularExpression(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R")).match(trailer);
    const auto id = QRegularExpression(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])")).match(trailer);
    const auto previous = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)")).match(tail);
    // /ID is optional; without any of the others no valid trailer could be written, so the PDF is
    // left as it was.
    if (!size.hasMatch() || !root.hasMatch() || !infoRef.hasMatch() || !previous.hasMatch())
        return pdf;

    QByteArray out = pdf;
    // The new object must start on a line of its own; its offset is taken after this newline.
    if (!out.endsWith('\n'))
        out.append('\n');
    const qsizetype objectAt = out.size();
    // Reusing the existing object number makes this dictionary replace the writer's one for
    // readers that follow the update chain.
    out += infoRef.captured(1).toLatin1() + " 0 obj\n<<\n/Title " + pdfText(info.title) + "\n/Author " +
           pdfText(info.author) + "\n/Subject " + pdfText(info.subject) + "\n/Creator " + pdfText(info.creator) +
           "\n/Producer " + pdfText(info.producer) + "\n/CreationDate " + pdfDate(info.created) + "\n/ModDate " +
           pdfDate(info.created) + "\n>>\nendobj\n";
    const qsizetype xrefAt = out.size();
    // Each entry is exactly 20 bytes: offset, generation, "n" and a two-byte end of line.
    out += "xref\n" + infoRef.captured(1).toLatin1() + " 1\n" +
           QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    // The new trailer repeats /Size, /Root and, when present, /ID; /Prev points back to the
    // previous cross-reference table.
    out += "trailer\n<<\n/Size " + size.captured(1).toLatin1() + "\n/Root " + root.captured(1).toLatin1() + "\n/Info " +
           infoRef.captured(1).toLatin1() + " 0 R\n";
    if (id.hasMatch())
        out += "/ID " + id.captured(1).toLatin1() + "\n";
    // startxref gives the byte offset of the new table written above.
    out += "/Prev " + previous.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

QImage flattened(const QImage &image, const QColor &backdrop)
{
    // Null images and images without an alpha channel pass through untouched.
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    // The pixel ratio is copied so the flattened image is placed at the same size as the original.
    flat.setDevicePixelRatio(image.devicePixelRatio());
    flat.fill(backdrop);
    QPainter painter(&flat);
    // Drawn with the default source-over mode, so each pixel blends with the backdrop in
    // proportion to its alpha.
    painter.drawImage(0, 0, image);
    return flat;
}

} // namespace pdfarchive
