#pragma once

// Small pieces the client screens share.

#include <QAbstractButton>
#include <QColor>
#include <QString>

// A 40 × 40 round button with one icon: a header's back arrow, an app bar's action. The disc is
// painted in `idle` and turns `active` under the mouse or with the keyboard focus; disabled, the
// icon is muted and the disc stays idle.
class RoundIconButton : public QAbstractButton {
public:
    struct Look {
        QColor icon;
        QColor idle;
        QColor active;
    };
    RoundIconButton(const QString &icon, const QString &toolTip, Look look, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString _icon;
    Look _look;
};
