#pragma once

// Controls of the document builder and the line item form: a text action ("Add item", the tax rates
// link), the builder's line card and the date box.

#include "features/documents/domain/line_item.h"

#include <QAbstractButton>
#include <QList>
#include <QPair>
#include <QString>

class QVariantAnimation;

namespace builderui {

// Brand-coloured text that acts like a button, left-aligned, with a focus ring.
class TextAction : public QAbstractButton {
    Q_OBJECT
public:
    explicit TextAction(const QString &text, const QString &icon = QString(), QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    QString _icon;
};

// One line of the document being built: its description, "quantity × price  ·  tax" under it, the
// amount with tax and an edit mark at the right, and a remove control. Painted in one go, so a long
// document stays cheap to change and to repaint. A click (or Enter) edits the line; dragging it
// towards the start edge, the remove control or Delete removes it.
class LineCard : public QAbstractButton {
    Q_OBJECT
public:
    LineCard(const LineItem &line, const QString &currency, const QString &taxLabel, QWidget *parent = nullptr);

    void setLine(const LineItem &line);
    // Fades in from transparent while rising 8 px into place.
    void playEntrance();

    QString description() const { return _description; }
    QString detail() const { return _detail; }
    QString amount() const { return _amount; }
    QAbstractButton *removeButton() const { return _remove; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // "2 × ₹1,500.00  ·  18% GST": the quantity as written, the price as money, the tax summary;
    // led by "HSN/SAC 9983  ·  " when the line has a code.
    static QString detailText(const LineItem &line, const QString &currency, const QString &taxLabel);

signals:
    void editRequested();
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    int _textWidth(int width) const;
    int _measure(int width) const;

    QString _currency;
    QString _taxLabel;
    QString _description;
    QString _detail;
    QString _amount;
    QAbstractButton *_remove;
    QVariantAnimation *_entrance;
    qreal _shown = 1;
    qreal _dragStartX = -1;
    qreal _dragOffset = 0;
    // Heights measured per width, the newest last, until the text changes: a layout pass asks at
    // a few widths (with and without the scroll bar, the hint's), and a card that measured each
    // of them once answers from here when a line elsewhere in the list changes.
    static constexpr int kKeptHeights = 4;
    mutable QList<QPair<int, int>> _heights;
    // The width the layout last asked about and its height, for sizeHint.
    mutable int _measuredWidth = -1;
    mutable int _measuredHeight = 0;
};

// The totals of the document being built: label and amount rows, a divider, and the emphasised last
// row ("Total"). Painted, not laid out: a change of figures repaints it without moving anything else,
// and only a change in the number of rows asks for a new layout.
class TotalsView : public QWidget {
    Q_OBJECT
public:
    explicit TotalsView(QWidget *parent = nullptr);
    void setRows(const QList<QPair<QString, QString>> &rows);
    QList<QPair<QString, QString>> rows() const { return _rows; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<QPair<QString, QString>> _rows;
};

// The date field of the builder: "Choose a date" or the date, with a clear control when set.
class DateBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);
    void setShownText(const QString &text, bool hasDate);
    QString shownText() const { return text(); }
    QAbstractButton *clearButton() const { return _clear; }
    QSize sizeHint() const override;

signals:
    void cleared();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    bool _hasDate = false;
    QAbstractButton *_clear;
};

} // namespace builderui

#include <QCoro/QCoroTask>
#include <QDate>

#include <optional>

class QWidget;

namespace builderui {

// A calendar in a sheet: completes with the date that was clicked (or chosen with Enter), or nothing
// when the sheet was closed. It opens on `initial`, and only dates from `first` to `last` can be had.
QCoro::Task<std::optional<QDate>> showDatePickerSheet(QWidget *context, const QString &title, QDate initial, QDate first,
                                                      QDate last);

} // namespace builderui
