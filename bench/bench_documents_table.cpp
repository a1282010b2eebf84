// A year of invoices in the wide documents table: 50,000 rows scrolled through from top to bottom a
// screenful per frame, the pages fetched as the view reaches the end of what it holds, and every
// frame's time (scroll, fetch, model insert, the view's repaint) measured. Then the CSV register of the same
// 50,000 rows, walking the cursor page by page. The pages are served from memory as JSON text (the
// service's time is the server bench's business); parsing them is counted. Prints figures; run with
// QT_QPA_PLATFORM=offscreen.

#include "core/constants/app_text_styles.h"
#include "core/widgets/list_table.h"
#include "features/documents/data/documents_register.h"
#include "features/documents/presentation/documents_table.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QScrollBar>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRows = 50000;

QJsonObject invoiceRow(int i)
{
    static const QStringList statuses = {"draft", "unpaid", "partial", "paid"};
    QJsonObject o{{"id", QString::number(i)},
                  {"number", QStringLiteral("INV-2025-%1").arg(i, 5, 10, QLatin1Char('0'))},
                  {"status", statuses.at(i % 4)},
                  {"client", QJsonObject{{"id", "c"}, {"name", QStringLiteral("Client number %1 Private Limited").arg(i % 10000)},
                                         {"gstin", "29ABCDE1234F1Z5"}}},
                  {"subtotal", 1000.0 + i},
                  {"total", 1180.0 + i * 1.18},
                  {"amount_paid", i % 4 == 2 ? 400.0 : 0.0},
                  {"invoice_date", "2025-03-01"},
                  {"due_date", i % 3 == 0 ? QJsonValue("2025-03-31") : QJsonValue(QJsonValue::Null)},
                  {"place_of_supply", QJsonObject{{"code", "29"}, {"name", "Karnataka"}}},
                  {"supply_type", "intra"},
                  {"items", QJsonArray{QJsonObject{{"description", "Wall painting"}, {"quantity", 2}, {"unit_price", 500 + i % 7},
                                                   {"tax_rate", 18}, {"tax_components", QJsonArray{QJsonObject{{"name", "CGST"}, {"rate", 9}},
                                                                                                   QJsonObject{{"name", "SGST"}, {"rate", 9}}}}}}}};
    return o;
}

// Every page as the service would send it, as text, so that each fetch parses what it receives.
QList<QByteArray> pagesAsJson()
{
    QList<QByteArray> pages;
    for (int start = 0; start < kRows; start += 100) {
        QJsonArray data;
        for (int i = start; i < qMin(kRows, start + 100); ++i)
            data.append(invoiceRow(i));
        const bool last = start + 100 >= kRows;
        const QJsonObject meta{{"limit", 100}, {"total", kRows},
                               {"next", last ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::number(start + 100))},
                               {"sums", QJsonObject{{"total", 123456789.5}, {"balance", 2345678.25}}}};
        pages.append(QJsonDocument(QJsonObject{{"data", data}, {"meta", meta}}).toJson(QJsonDocument::Compact));
    }
    return pages;
}

PagedListModel::Fetch memoryFetch(const QList<QByteArray> &pages)
{
    return [pages](QUrlQuery query) -> QCoro::Task<Paginated<QJsonObject>> {
        const int start = query.hasQueryItem("after") ? query.queryItemValue("after").toInt() : 0;
        co_return Paginated<QJsonObject>::fromJson(QJsonDocument::fromJson(pages.at(start / 100)).object(),
                                                   [](const QJsonValue &v) { return v.toObject(); });
    };
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, size_t(p * double(v.size()))));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppFonts::ensureLoaded();
    const QList<QByteArray> pages = pagesAsJson();

    DocumentsTable table(DocumentType::invoice);
    table.resize(1300, 760);
    table.show();
    table.setFetch(memoryFetch(pages));
    while (!table.model()->isLoaded())
        QCoreApplication::processEvents();
    ListTable *view = table.table();
    // What a scroll step repaints: the table view (its rows, header and scroll bar), not the filters
    // and footer around it.
    QPixmap frame(table.table()->size());
    std::vector<double> frames;
    std::vector<double> fetching; // the frames in which a page arrived
    QElapsedTimer clock;
    QElapsedTimer whole;
    whole.start();
    while (table.model()->rowCount() < kRows || view->verticalScrollBar()->value() < view->verticalScrollBar()->maximum()) {
        clock.start();
        const int rowsBefore = table.model()->rowCount();
        QScrollBar *bar = view->verticalScrollBar();
        bar->setValue(bar->value() + bar->pageStep());
        QCoreApplication::processEvents();
        view->render(&frame);
        frames.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (table.model()->rowCount() != rowsBefore)
            fetching.push_back(frames.back());
        if (frames.size() > 100000)
            break;
    }
    std::printf("table: %d rows in %zu frames, %.0f ms in all\n", table.model()->rowCount(), frames.size(),
                double(whole.elapsed()));
    std::printf("table frame: median %.2f ms, p99 %.2f ms, max %.2f ms (budget 16 ms)\n", percentile(frames, 0.5),
                percentile(frames, 0.99), *std::max_element(frames.begin(), frames.end()));
    if (!fetching.empty())
        std::printf("frames with a page arriving (%zu): median %.2f ms, max %.2f ms\n", fetching.size(), percentile(fetching, 0.5),
                    *std::max_element(fetching.begin(), fetching.end()));

    auto reg = std::make_shared<DocumentRegister>(DocumentType::invoice, QStringLiteral("GST"), QStringLiteral("29AAAAA0000A1Z5"));
    clock.start();
    auto walking = walkRegister(memoryFetch(pages), ListQuery{}, reg, {});
    QCoro::waitFor(walking);
    const double walked = double(clock.nsecsElapsed()) / 1e6;
    const QByteArray csv = reg->csv();
    const double total = double(clock.nsecsElapsed()) / 1e6;
    std::printf("csv register: %lld rows, %.1f MB, walk %.0f ms + write %.0f ms = %.0f ms (budget 3000 ms)\n",
                qlonglong(reg->size()), double(csv.size()) / 1e6, walked, total - walked, total);
    return 0;
}
