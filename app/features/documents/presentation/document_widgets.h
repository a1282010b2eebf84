#pragma once

// Pieces the quotation and invoice detail screens share: the header band, cards, line rows and
// totals, and the money helpers that decide what the screens show.

#include "core/utils/number.h"
#include "features/documents/domain/invoice.h"
#include "features/documents/domain/line_item.h"

#include <QAbstractButton>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>

class AppButton;
class Router;
class QLabel;
class QVBoxLayout;
class StatusChip;

namespace docui {

// What is still owed, to cents: floating-point noise in total − amount paid (0.30000000000000004)
// must neither show nor make the exact balance look too small.
double balanceDue(const Invoice &invoice);

// A quantity as a line shows it: 2.0 reads 2, 2.5 reads 2.5.
QString quantityText(const Number &quantity);
// An amount written as a plain number for a field: 680 reads 680, 0.3 reads 0.3.
QString plainAmount(double amount);
// "2 hrs × ₹1,500.00  ·  18% GST" under a line's description, led by "HSN/SAC 9983  ·  " when the
// line has a code.
QString lineDetailText(const LineItem &line, const QString &currency, const QString &taxLabel);

// The signed-in business's currency and tax label, or the defaults.
struct MoneyContext {
    QString currency = QStringLiteral("INR");
    QString taxLabel = QStringLiteral("GST");
    QString gstRegistration = QStringLiteral("none"); // "regular" or "composition" when registered
    QString stateCode;                                // the business's GST state
};
MoneyContext currentMoneyContext();

// "Karnataka (29) · IGST", with "· reverse charge" when the recipient pays the tax.
QString supplyText(const DocumentGst &gst);

// A white rounded card; children go in `layout()`.
class DocCard : public QWidget {
    Q_OBJECT
public:
    explicit DocCard(QWidget *parent = nullptr);
    QVBoxLayout *column() const { return _column; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QVBoxLayout *_column;
};

// One line of a document: description, the quantity / price / tax line, and the amount with tax.
class LineItemRow : public QWidget {
    Q_OBJECT
public:
    LineItemRow(const LineItem &line, const MoneyContext &money, bool divider, QWidget *parent = nullptr);
    QString description() const;
    QString detail() const;
    QString amount() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *_description;
    QLabel *_detail;
    QLabel *_amount;
    bool _divider;
};

// The band across the top of a detail screen: back, edit (drafts only), PDF, the kind badge, the
// number, the client and the status; `pill` (may be empty) shows beneath the number.
struct DetailHeaderSpec {
    QString badge;
    QString number;
    QString clientName;
    QString status;
    bool editable = false;
    QString pill;
    std::function<void()> onBack;
    std::function<void()> onEdit;
    std::function<void()> onPdf;
};
QWidget *detailHeader(const DetailHeaderSpec &spec);

QLabel *sectionLabel(const QString &text);
// A card of label/value rows; an empty list still gives the card.
DocCard *infoCard(const QList<QPair<QString, QString>> &rows);
// A card with one row per line, separated by thin dividers.
DocCard *linesCard(const QList<LineItem> &lines, const MoneyContext &money);
DocCard *notesCard(const QString &notes);

// "Subtotal", the tax rows above zero by name, a divider, "Grand Total"; the invoice adds
// "Amount paid" and "Balance due" below when something was paid.
struct TotalsSpec {
    double subtotal = 0;
    double total = 0;
    QList<LineItem> lines;
    std::optional<double> amountPaid; // set only when above zero
    double balance = 0;
    bool byRate = false; // tax rows by component and rate, for a registered business's document
};
DocCard *totalsCard(const TotalsSpec &spec, const MoneyContext &money);

// A row of a card: a label on the left and a value on the right.
QWidget *valueRow(const QString &label, const QString &value, const QColor &valueColor, bool emphasised,
                  const QString &objectName = QString());

// The header band over a scrolling column of cards: the frame of both detail screens.
QWidget *detailPage(QWidget *header, QWidget *column);
// The column that holds a screen's action buttons, and lookups on it.
QWidget *actionColumn();
AppButton *findAction(QWidget *actions, const QString &label);
QStringList actionLabelsOf(QWidget *actions);
void paintPageBackground(QWidget *screen);

// Back where the user came from; to the documents list when the page was opened directly.
void leavePage(Router *router);
// The band a document page shows while its record loads or after it failed: `title` and a back
// button named "waitingBackButton" (the loaded page brings its own "backButton") that leaves it.
QWidget *waitingHeader(const QString &title, Router *router);

} // namespace docui
