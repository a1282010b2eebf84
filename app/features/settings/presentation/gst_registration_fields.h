#pragma once

#include <QWidget>

class AppTextField;
class QComboBox;
class QLabel;

// How the business is registered for GST, in the settings form and in profile set-up: the kind of
// registration, the state (taken from the GSTIN when it has a valid one), the HSN length it must
// print, and its LUT reference for exports. Only the kind shows until the business is registered.
class GstRegistrationFields : public QWidget {
    Q_OBJECT

public:
    explicit GstRegistrationFields(QWidget *parent = nullptr);

    void setValues(const QString &registration, const QString &stateCode, int hsnDigits, const QString &lutReference);
    // The GSTIN as typed: a valid one fixes the state.
    void setGstin(const QString &gstin);

    QString registration() const;
    QString stateCode() const; // as chosen (or shown from the GSTIN)
    int hsnDigits() const;
    QString lutReference() const;

    void markStateRefused();

signals:
    void changed();

private:
    void _sync();

    QComboBox *_registration;
    QComboBox *_state;
    QComboBox *_hsn;
    AppTextField *_lut;
    QLabel *_stateNote;
    QWidget *_details;
    QString _chosenState;
    bool _stateFromGstin = false;
};
