#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

// A round button with one icon: a header's back arrow, an app bar's action, a list's search toggle.
// The disc (or, with a `corner`, a rounded square) is painted in `idle` and turns `active` under the
// mouse or, when `litByFocus`, with the keyboard focus; disabled, the icon is muted and the disc
// stays idle.
class RoundIconButton : public QAbstractButton {
public:
    struct Look {
        QColor icon;
        QColor idle;
        QColor active;
        QColor rim = Qt::transparent; // a 1 px outline
        int size = 40;
        int iconSize = 22;
        qreal corner = -1; // below 0: a disc
        bool litByFocus = true;
    };
    RoundIconButton(const QString &icon, const QString &toolTip, Look look, QWidget *parent = nullptr);
    void setIcon(const QString &icon);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString _icon;
    Look _look;
};
