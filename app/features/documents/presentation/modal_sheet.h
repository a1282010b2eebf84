#pragma once

#include <QWidget>

class QVariantAnimation;

// A modal bottom sheet over a window: a dimmed backdrop and a white panel with rounded top corners,
// as tall as its content, sliding up from the bottom. A tap on the backdrop or Escape dismisses it;
// either way it deletes itself and says `closed` once.
class ModalSheet : public QWidget {
    Q_OBJECT
public:
    ModalSheet(QWidget *window, QWidget *content, int maxWidth = 560);
    ~ModalSheet() override;
    QWidget *content() const { return _content; }
    // Closes the sheet (at most once).
    void dismiss();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _place();

    QWidget *_panel;
    QWidget *_content;
    int _maxWidth;
    QVariantAnimation *_appear;
    bool _done = false;
};
