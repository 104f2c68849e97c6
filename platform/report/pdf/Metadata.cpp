/*
 * Builds what a PDF file says about itself. The same title, author, program name and creation date
 * go into an XMP packet and into the information dictionary. For an archive file, the XMP also
 * names the PDF/A part and conformance, and writeOutputIntents embeds the sRGB profile its output
 * intent points to. The XMP and the dictionary come back as bytes for the caller to place, while
 * the output intent is written straight into the objects.
 */
#include "platform/report/pdf/Metadata.h"

#include "platform/report/pdf/Syntax.h"

#include <QFile>

namespace yvo::report::pdf {

const QByteArray kProducer = QByteArrayLiteral("Corvessa Report Generator");

QByteArray xmp(const QString& title, const QString& author, bool archive, const QDateTime& created) {
    const QString date = created.toString(Qt::ISODate);
    // Empty unless archive is set, so an ordinary file's XMP claims no PDF/A conformance.
    const QString archiveIds = archive
                                ? QStringLiteral("<rdf:Description rdf:about='' "
                                                 "xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'>\n"
                                                 "<pdfaid:part>1</pdfaid:part>\n"
                                                 "<pdfaid:conformance>B</pdfaid:conformance>\n"
                                                 "</rdf:Description>\n")
                                : QString();
    // An empty author leaves dc:creator out entirely rather than writing an empty entry.
    const QString creator =
        author.isEmpty()
            ? QString()
            : QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n")
                  .arg(author.toHtmlEscaped());
    // One arg call with five strings fills %1 to %5 in a single pass, so a title or author holding
    // a percent sign and a digit is not filled again. The one date fills both CreateDate and
    // ModifyDate.
    return QStringLiteral(
               "<?xpacket begin='\uFEFF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
               "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
               "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
               "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
               "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>\n"
               "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>\n"
               "%2"
               "<xmp:CreatorTool>%3</xmp:CreatorTool>\n"
               "<xmp:CreateDate>%4</xmp:CreateDate>\n"
               "<xmp:ModifyDate>%4</xmp:ModifyDate>\n"
               "<pdf:Producer>%3</pdf:Producer>\n"
               "</rdf:Description>\n"
               "%5"
               "</rdf:RDF>\n"
               "</x:xmpmeta>\n"
               "<?xpacket end='w'?>")
        .arg(title.toHtmlEscaped(), creator, QString::fromLatin1(kProducer), date, archiveIds)
        .toUtf8();
}

QByteArray infoDictionary(const QString& title, const QString& author, const QDateTime& created) {
    const QByteArray date = "(D:" + created.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)";
    QByteArray dictionary = "<</Title " + textString(title);
    // The author entry is written only when there is an author, matching the XMP's dc:creator.
    if (!author.isEmpty())
        dictionary += "/Author " + textString(author);
    dictionary += "/Creator(" + kProducer + ")/Producer(" + kProducer + ")/CreationDate " + date +
                  "/ModDate " + date + ">>";
    return dictionary;
}

QByteArray writeOutputIntents(Objects& objects) {
    QFile profile(QStringLiteral(":/yvo/sRGB.icc")); // tools/make-srgb-icc.py
    // cannotWrite throws, so no object is reserved when the profile cannot be read.
    if (!profile.open(QIODevice::ReadOnly))
        cannotWrite(objects.fileName(), QStringLiteral("the sRGB colour profile is missing"));
    const int icc = objects.reserve();
    // /N 3 gives the profile's three colour components.
    objects.putStream(icc, "/N 3", profile.readAll());
    const int intent = objects.reserve();
    objects.begin(intent);
    objects.put("<</Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(sRGB IEC61966-2.1)/Info(sRGB "
                "IEC61966-2.1)/DestOutputProfile " +
                QByteArray::number(icc) + " 0 R>>");
    objects.end();
    return "/OutputIntents[" + QByteArray::number(intent) + " 0 R]";
}

} // namespace yvo::report::pdf
