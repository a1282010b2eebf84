#include "features/pdf/domain/pdf_generator.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

// A plain first draft of the pages: one A4 page listing what the document holds, so that the preview
// and export screens have real PDF bytes to show while the layouts are drawn.
namespace {

QByteArray draftPage(const QString &title, const QStringList &lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(40, 40, 40, 40), QPageLayout::Point);
        QPainter painter(&writer);
        QFont font(QStringLiteral("Noto Sans"));
        font.setPointSizeF(16);
        painter.setFont(font);
        int y = 20;
        painter.drawText(0, y, title);
        font.setPointSizeF(10);
        painter.setFont(font);
        for (const QString &line : lines) {
            y += 16;
            painter.drawText(0, y, line);
        }
    }
    return bytes;
}

QStringList itemLines(const QList<LineItem> &items)
{
    QStringList lines;
    for (const LineItem &item : items)
        lines << item.description;
    return lines;
}

} // namespace

namespace PdfGenerator {

QCoro::Task<QByteArray> quotation(const Quotation &quotation, const Business &business, QRgb, PdfTemplate)
{
    co_return draftPage(business.name + QStringLiteral(" — ") + quotation.number,
                        QStringList{quotation.client.name} + itemLines(quotation.items));
}

QCoro::Task<QByteArray> invoice(const Invoice &invoice, const Business &business, QRgb, PdfTemplate)
{
    co_return draftPage(business.name + QStringLiteral(" — ") + invoice.number,
                        QStringList{invoice.client.name} + itemLines(invoice.items));
}

QCoro::Task<QByteArray> rateCard(QRgb, const Business &business, const Client &client, const QList<Service> &services,
                                 PdfTemplate)
{
    QStringList lines{client.name};
    for (const Service &service : services)
        lines << service.name;
    co_return draftPage(business.name + QStringLiteral(" — Rate card"), lines);
}

} // namespace PdfGenerator
