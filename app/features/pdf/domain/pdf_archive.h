#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

// What makes our PDFs fit for keeping: the document's description where every reader looks (the
// document information dictionary and the XMP metadata, saying the same), and the claim of PDF/A-2b.
// The rest of that level comes from the writer's archival mode: the sRGB output intent, embedded
// fonts and no soft masks.
namespace pdfarchive {

struct DocumentInfo {
    QString title;   // "Invoice INV-0042"
    QString author;  // the business
    QString subject; // "Invoice INV-0042 for Meera Textiles"
    QString creator; // the program that made the document
    QString producer;
    QDateTime created;
};

// The XMP packet that describes `info` and declares PDF/A-2b.
QByteArray xmpMetadata(const DocumentInfo &info);

// `pdf` with an incremental update whose information dictionary holds `info`, in place of the one
// the writer made (Qt's writer cannot say who wrote a document or what it is about). The bytes as
// they are when they are not a PDF with a classic cross-reference table and an information dictionary.
QByteArray withDocumentInfo(const QByteArray &pdf, const DocumentInfo &info);

// `image` drawn over `backdrop`: what it looks like where it is placed, without transparency (the
// archival writer drops an image's alpha channel, which would show the colour under every transparent
// pixel, often black).
QImage flattened(const QImage &image, const QColor &backdrop);

} // namespace pdfarchive
