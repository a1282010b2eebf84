/*
 * Implements the GST registration section as three combo boxes and a text field, each change
 * reported through the single changed signal. The state combo has two roles. While setGstin finds
 * a state in the GSTIN, the combo shows that state, disabled and with a note. Otherwise it holds
 * the user's choice, which is also kept in _chosenState so it comes back when the GSTIN stops
 * giving a state. _sync shows the details only for a registration other than "none" and keeps the
 * combo's enabled state and note in line with _stateFromGstin.
 */
#include "features/settings/presentation/gst_registration_fields.h"

#include "core/constants/app_text_styles.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/labeled_combo.h"
#include "gst/gstin.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

GstRegistrationFields::GstRegistrationFields(QWidget *parent)
    : QWidget(parent), _registration(new QComboBox), _state(new QComboBox), _hsn(new QComboBox),
      _lut(new AppTextField(QStringLiteral("LUT reference (exports without tax)"),
                            {.hint = QStringLiteral("e.g. AD270326000123X"), .maxLines = 1})),
      _stateNote(new QLabel), _details(new QWidget)
{
    setObjectName(QStringLiteral("gstRegistrationFields"));
    // Item data are the stored values "none", "regular" and "composition"; registration() returns
    // these, not the labels.
    _registration->addItem(QStringLiteral("Not registered for GST"), QStringLiteral("none"));
    _registration->addItem(QStringLiteral("Registered (regular)"), QStringLiteral("regular"));
    _registration->addItem(QStringLiteral("Composition scheme"), QStringLiteral("composition"));
    addGstStates(_state, QStringLiteral("Choose a state"));
    // Item data 4 or 6 is what hsnDigits() returns.
    _hsn->addItem(QStringLiteral("4 digits (turnover up to ₹5 crore)"), 4);
    _hsn->addItem(QStringLiteral("6 digits (turnover above ₹5 crore)"), 6);
    _lut->setObjectName(QStringLiteral("lut_referenceField"));
    AppTextStyles::muted().withSize(12).applyTo(_stateNote);
    _stateNote->setObjectName(QStringLiteral("stateFromGstinNote"));
    _stateNote->setText(QStringLiteral("Taken from the GSTIN"));

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    col->addWidget(labeledCombo(QStringLiteral("GST registration"), _registration, QStringLiteral("gstRegistrationField")));
    auto *details = new QVBoxLayout(_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(14);
    auto *stateBox = new QWidget;
    auto *stateCol = new QVBoxLayout(stateBox);
    stateCol->setContentsMargins(0, 0, 0, 0);
    stateCol->setSpacing(4);
    stateCol->addWidget(labeledCombo(QStringLiteral("State of registration"), _state, QStringLiteral("stateCodeField")));
    stateCol->addWidget(_stateNote);
    details->addWidget(stateBox);
    details->addWidget(labeledCombo(QStringLiteral("HSN/SAC digits on invoices"), _hsn, QStringLiteral("hsnDigitsField")));
    details->addWidget(_lut);
    col->addWidget(_details);

    connect(_registration, &QComboBox::currentIndexChanged, this, [this] {
        _sync();
        emit changed();
    });
    connect(_state, &QComboBox::currentIndexChanged, this, [this] {
        // While the state comes from the GSTIN, the shown value is not the user's choice, so
        // _chosenState keeps its value.
        if (!_stateFromGstin)
            _chosenState = _state->currentData().toString();
        emit changed();
    });
    connect(_hsn, &QComboBox::currentIndexChanged, this, &GstRegistrationFields::changed);
    connect(_lut, &AppTextField::textChanged, this, &GstRegistrationFields::changed);
    _sync();
}

void GstRegistrationFields::setValues(const QString &registration, const QString &stateCode, int hsnDigits,
                                      const QString &lutReference)
{
    // findData gives -1 for an unknown value, which clamps to the first item. An unknown
    // registration therefore shows "none", an unknown HSN length shows 4, and an unknown or empty
    // state shows the state combo's first entry.
    _registration->setCurrentIndex(std::max(0, _registration->findData(registration)));
    // Stored even while the GSTIN's state is shown, so a later setGstin without a readable state
    // brings it back.
    _chosenState = stateCode;
    if (!_stateFromGstin)
        _state->setCurrentIndex(std::max(0, _state->findData(stateCode)));
    _hsn->setCurrentIndex(std::max(0, _hsn->findData(hsnDigits)));
    _lut->setText(lutReference);
    // Called directly because setCurrentIndex emits nothing when the index is unchanged, which
    // would leave the details' visibility stale.
    _sync();
}

void GstRegistrationFields::setGstin(const QString &gstin)
{
    // Same normalisation as effectiveStateCode, so the state shown agrees with the state the form
    // stores.
    const QString fromGstin = gst::stateCodeOfGstin(gstin.trimmed().toUpper());
    _stateFromGstin = !fromGstin.isEmpty();
    const QString shown = _stateFromGstin ? fromGstin : _chosenState;
    // Signals are blocked so that showing the GSTIN's state neither overwrites _chosenState nor
    // emits changed.
    const QSignalBlocker quiet(_state);
    _state->setCurrentIndex(std::max(0, _state->findData(shown)));
    _state->setEnabled(!_stateFromGstin);
    _stateNote->setVisible(_stateFromGstin);
}

QString GstRegistrationFields::registration() const
{
    return _registration->currentData().toString();
}

QString GstRegistrationFields::stateCode() const
{
    // The GSTIN's state is shown, not chosen: the form works it out again from the GSTIN.
    return _stateFromGstin ? _chosenState : _state->currentData().toString();
}

int GstRegistrationFields::hsnDigits() const
{
    return _hsn->currentData().toInt();
}

QString GstRegistrationFields::lutReference() const
{
    return _lut->text();
}

void GstRegistrationFields::markStateRefused()
{
    // Only moves keyboard focus to the state combo; nothing else about it changes.
    _state->setFocus(Qt::OtherFocusReason);
}

void GstRegistrationFields::_sync()
{
    // Hiding the details keeps their values; they still come back from the getters.
    _details->setVisible(registration() != QLatin1String("none"));
    _state->setEnabled(!_stateFromGstin);
    _stateNote->setVisible(_stateFromGstin);
}
