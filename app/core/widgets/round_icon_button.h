#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>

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

// The back arrow at the left of a header band: "backButton", named "Back", running `onBack` while
// `context` lives. `Disc` sits on a faint disc (the client form), `Square` on a faint rounded square
// (the document pages).
enum class HeaderBack { Disc, Square };
RoundIconButton *headerBackButton(HeaderBack look, QObject *context, std::function<void()> onBack);
// Another control beside the back arrow on a header band (edit, PDF), in the same look.
RoundIconButton *headerIconButton(HeaderBack look, const QString &icon, const QString &toolTip);
