#pragma once

#include "core/constants/app_colors.h"
#include "core/utils/pending_result.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVariantAnimation;

// The one modal bottom sheet: a panel with rounded top corners that slides up over a dimmed window,
// as tall as its content up to 90 % of the window and scrolling beyond that. A tap outside, Escape,
// the back action or dragging the handle down close it, as does `dismiss()` from the content when its
// work is done. While it is open the keyboard stays inside it; when it closes, the focus goes back to
// the control that opened it. It opens with the keyboard in its first field (or its first control
// when it has no field), and Enter presses its primary button (the first filled `AppButton`) unless
// the focused control takes Enter itself; Ctrl+S always does.
//
//   auto *sheet = new ModalSheet(context->window(), new AddTaxRateSheet(...), {.maxWidth = 640});
//   return sheet->untilClosed();   // completes when the sheet closes, however it closes
class ModalSheet : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int maxWidth = 560;
        QColor color = AppColors::surface;
    };

    ModalSheet(QWidget *window, QWidget *content, Options options);
    ModalSheet(QWidget *window, QWidget *content) : ModalSheet(window, content, Options()) {}
    ~ModalSheet() override;

    QWidget *content() const { return _content; }
    // Answered (true) once the sheet closes, however it closes.
    PendingResult<bool> result() const { return _result; }
    // Completes once the sheet has closed.
    QCoro::Task<> untilClosed() const;
    // Closes the sheet (at most once); it deletes itself on the next turn.
    void dismiss();
    bool isDismissed() const { return _done; }

    // The sheet that holds `widget`, or nullptr.
    static ModalSheet *of(QWidget *widget);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _place();
    void _focusFirstField();
    qreal _shown() const;

    QWidget *_content;
    QWidget *_panel;
    QScrollArea *_scroll;
    Options _options;
    QVariantAnimation *_appear;
    PendingResult<bool> _result;
    QPointer<QWidget> _returnFocus;
    bool _done = false;
    qreal _dragStart = -1;
};
