/*
 * Declares ListTileCard. Its constructor takes the two texts, an optional trailing control that
 * the card makes its own child, and an optional tap callback. The title and subtitle getters
 * return the full text, not the elided text shown in the labels. A tap emits tapped first and then
 * runs the callback.
 */
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QVariantAnimation;

// One tappable row of a list: title over subtitle, then an optional trailing control.
class ListTileCard : public QWidget {
    Q_OBJECT
public:
    ListTileCard(const QString &title, const QString &subtitle, QWidget *trailing = nullptr,
                 std::function<void()> onTap = {}, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QString title() const { return _fullTitle; }
    QString subtitle() const { return _fullSubtitle; }
    QWidget *trailing() const { return _trailing; }
    // Replaces any earlier callback; with an empty function, a tap only emits tapped.
    void setOnTap(std::function<void()> onTap);

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    void _elide();
    void _activate();

    QString _fullTitle;
    QString _fullSubtitle;
    QLabel *_title;
    QLabel *_subtitle;
    QWidget *_trailing;
    std::function<void()> _onTap;
    QVariantAnimation *_ripple;
    QPointF _rippleCentre;
    bool _hovered = false;
    // Set from a left press until the next release; while it is set, the ripple stays at full
    // strength.
    bool _pressed = false;
};
