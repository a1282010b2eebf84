#pragma once

#include "core/utils/pending_result.h"

#include <QWidget>

class QScrollArea;
class QVariantAnimation;

// A form that rises from the bottom of the window over a dimmed page: at most 640 wide, as tall as
// its content up to 90 % of the window, scrolling beyond that. A tap outside, Escape or dragging the
// handle down closes it, as does `dismiss()` from the form when its work is done.
//
//   auto *sheet = new FormSheet(context->window(), new AddTaxRateSheet(...));
//   co_await sheet->result().wait();   // answered when the sheet closes, however it closes
class FormSheet : public QWidget {
    Q_OBJECT
public:
    FormSheet(QWidget *window, QWidget *content);
    ~FormSheet() override;

    QWidget *content() const { return _content; }
    PendingResult<bool> result() const { return _result; }
    void dismiss();
    bool isDismissed() const { return _done; }

    // The sheet that holds `widget`, or nullptr.
    static FormSheet *of(QWidget *widget);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _place();
    qreal _shown() const;

    QWidget *_content;
    QWidget *_panel;
    QScrollArea *_scroll;
    QVariantAnimation *_appear;
    PendingResult<bool> _result;
    bool _done = false;
    qreal _dragStart = -1;
};
