#include "features/pdf/domain/pdf_warm_up.h"

#include "features/pdf/domain/pdf_generator.h"

#include <QTimer>

#include <chrono>

namespace PdfWarmUp {

void run()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Invoice invoice;
    invoice.number = QStringLiteral("INV-0001");
    invoice.client.name = QStringLiteral("Client");
    LineItem line;
    line.description = QStringLiteral("Service");
    line.quantity = Number(1);
    line.unitPrice = Number(1000);
    invoice.items = {line};
    invoice.total = Number(1000);
    Business business;
    business.name = QStringLiteral("Business");
    business.currency = QStringLiteral("INR");
    try {
        PdfGenerator::drawInvoice(invoice, business, 0xFF3A3AE8u, PdfTemplate::classic);
    } catch (...) {
        // A document drawn later reports the problem to the user.
    }
}

void whenIdle(QObject *owner)
{
    using namespace std::chrono_literals;
    // Long enough for the first page to be shown and the session to be restored.
    QTimer::singleShot(1500ms, owner, [] { run(); });
}

} // namespace PdfWarmUp
