#pragma once

#include <QWidget>

class QLineEdit;

// The search field of a list page: a white rounded box with the search symbol before a frameless
// field ("searchField"). On a header band the box is plain; on the light page it has a brand-tinted
// rim so that it stands out from the cards.
class SearchBox : public QWidget {
    Q_OBJECT
public:
    enum class Look { OnBand, OnPage };
    SearchBox(const QString &placeholder, Look look, QWidget *parent = nullptr);
    QLineEdit *field() const { return _field; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Look _look;
    QLineEdit *_field;
};
