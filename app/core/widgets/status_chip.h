#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// A document status as a coloured pill. Only a change of status animates (fade and slight grow).
class StatusChip : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString label;
        QColor text;
        QColor pill;
    };
    // The look of a status key; an unknown key shows itself in muted colours.
    static Look lookFor(const QString &status);

    explicit StatusChip(const QString &status = QString(), QWidget *parent = nullptr);
    void setStatus(const QString &status);
    QString status() const { return _status; }
    QString label() const { return _look.label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString _status;
    Look _look;
    QVariantAnimation *_enter;
};
