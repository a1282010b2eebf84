/*
 * Turns a request body into typed values and collects every problem instead of stopping at the
 * first. parseJsonObject rejects bodies that are not JSON objects outright. Each BodyReader then
 * reads keys from one object and records problems into a shared FieldErrors under prefixed field
 * names. Nested readers reuse that FieldErrors, so nested problems land in the same list. The
 * caller calls throwIfAny once reading is done. The check helpers normalise case in place and add
 * a problem only for non-empty values that fail their format.
 */
#include "domain/validation.h"

#include "gst/gstin.h"
#include "gst/gst_states.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace dorvelta::server {

namespace {

using gst::hasGstinShape;

} // namespace

QJsonObject parseJsonObject(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Syntax errors are checked first; valid JSON that is an array or a scalar is caught by the
    // next test.
    if (error.error != QJsonParseError::NoError)
        throw ApiError::badRequest(QStringLiteral("INVALID_JSON"),
                                   QStringLiteral("The request body is not valid JSON."));
    if (!document.isObject())
        throw ApiError::badRequest(QStringLiteral("INVALID_JSON"),
                                   QStringLiteral("The request body must be a JSON object."));
    return document.object();
}

void FieldErrors::add(const QString &field, const QString &problem)
{
    // Later problems for a field already named are dropped, so each field keeps the first message
    // found for it.
    if (has(field))
        return;
    m_fields.insert(field);
    m_problems.append({field, problem});
}

bool FieldErrors::has(const QString &field) const
{
    return m_fields.contains(field);
}

void FieldErrors::throwIfAny() const
{
    if (!m_problems.isEmpty())
        throw ApiError::validation(m_problems);
}

// m_body is held by reference, so the object passed in must outlive the reader.
BodyReader::BodyReader(const QJsonObject &body, FieldErrors &errors, QString prefix, QString messagePrefix)
    : m_body(body), m_errors(errors), m_prefix(std::move(prefix)), m_messagePrefix(std::move(messagePrefix))
{
}

bool BodyReader::has(const QString &key) const
{
    // An explicit JSON null counts the same as a missing key.
    return m_body.contains(key) && !m_body.value(key).isNull();
}

void BodyReader::problem(const QString &key, const QString &text)
{
    m_errors.add(field(key), m_messagePrefix + text);
}

QString BodyReader::requiredText(const QString &key, const QString &label, int maxLength)
{
    const QJsonValue value = m_body.value(key);
    // Missing or null values and non-text values each get their own message. Text that is only
    // whitespace trims to empty and counts as missing.
    if (value.isUndefined() || value.isNull()) {
        problem(key, QStringLiteral("%1 is required.").arg(label));
        return {};
    }
    if (!value.isString()) {
        problem(key, QStringLiteral("%1 must be text.").arg(label));
        return {};
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        problem(key, QStringLiteral("%1 is required.").arg(label));
    else if (text.size() > maxLength)
        problem(key, QStringLiteral("%1 is too long (at most %2 characters).").arg(label).arg(maxLength));
    // Over-long text is still returned; the recorded problem is what stops the request.
    return text;
}

QString BodyReader::optionalText(const QString &key, const QString &label, int maxLength)
{
    const QJsonValue value = m_body.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString()) {
        problem(key, QStringLiteral("%1 must be text.").arg(label));
        return {};
    }
    const QString text = value.toString().trimmed();
    if (text.size() > maxLength)
        problem(key, QStringLiteral("%1 is too long (at most %2 characters).").arg(label).arg(maxLength));
    return text;
}

std::optional<Number> BodyReader::requiredNumber(const QString &key, const QString &label)
{
    if (!has(key)) {
        problem(key, QStringLiteral("%1 is required.").arg(label));
        return std::nullopt;
    }
    // Presence is already known here, so the fallback is never used.
    return optionalNumber(key, label, std::nullopt);
}

std::optional<Number> BodyReader::optionalNumber(const QString &key, const QString &label,
                                                 std::optional<Number> fallback)
{
    if (!has(key))
        return fallback;
    const auto number = Number::fromJson(m_body.value(key));
    if (!number) {
        problem(key, QStringLiteral("%1 must be a number.").arg(label));
        return std::nullopt;
    }
    // The limit is checked after parsing, so both 2e12 and "2e12" are reported as too large.
    if (std::abs(number->toDouble()) > MaxMagnitude) {
        problem(key, QStringLiteral("%1 is too large.").arg(label));
        return std::nullopt;
    }
    return number;
}

std::optional<QDate> BodyReader::date(const QString &key, const QString &label, bool required)
{
    if (!has(key)) {
        if (required)
            problem(key, QStringLiteral("%1 is required.").arg(label));
        return std::nullopt;
    }
    const QJsonValue value = m_body.value(key);
    // A non-string value gets the same message as malformed date text.
    const auto parsed = value.isString() ? parseApiDate(value.toString().trimmed()) : std::nullopt;
    if (!parsed)
        problem(key, QStringLiteral("%1 must be a date like 2024-03-05.").arg(label));
    return parsed;
}

std::optional<QDate> BodyReader::optionalDate(const QString &key, const QString &label)
{
    return date(key, label, false);
}

std::optional<QDate> BodyReader::requiredDate(const QString &key, const QString &label)
{
    return date(key, label, true);
}

bool BodyReader::flag(const QString &key, const QString &label, bool fallback)
{
    if (!has(key))
        return fallback;
    const QJsonValue value = m_body.value(key);
    if (!value.isBool()) {
        problem(key, QStringLiteral("%1 must be true or false.").arg(label));
        // A value of the wrong type records a problem but still gives the fallback, so callers
        // always get a bool.
        return fallback;
    }
    return value.toBool();
}

std::optional<QJsonArray> BodyReader::optionalArray(const QString &key, const QString &label)
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue value = m_body.value(key);
    if (!value.isArray()) {
        problem(key, QStringLiteral("%1 must be a list.").arg(label));
        return std::nullopt;
    }
    return value.toArray();
}

bool isValidEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[^\s@]+@[^\s@.]+(\.[^\s@.]+)+$)"));
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

QChar gstinCheckCharacter(const QString &firstFourteen)
{
    return gst::gstinCheckCharacter(firstFourteen);
}

bool isValidGstin(const QString &gstin)
{
    return gst::isValidGstin(gstin);
}

bool isValidPan(const QString &pan)
{
    // Upper-case only; checkPan upper-cases first, so lower-case input still passes.
    static const QRegularExpression pattern(QStringLiteral(R"(^[A-Z]{5}[0-9]{4}[A-Z]$)"));
    return pattern.match(pan).hasMatch();
}

std::optional<QDate> parseApiDate(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})(T.+)?$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The regular expression checks only the shape, so "2023-02-30" matches it and is rejected
    // here.
    const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    // With a time part, the whole text must also parse as an ISO date-time, with or without
    // milliseconds. The date returned is still the one written in the first ten characters, so a
    // time-zone offset never shifts the day.
    if (match.hasCaptured(2) && !QDateTime::fromString(text, Qt::ISODateWithMs).isValid()
        && !QDateTime::fromString(text, Qt::ISODate).isValid())
        return std::nullopt;
    return date;
}

void checkEmail(BodyReader &reader, const QString &key, QString &email)
{
    // Lower-casing happens even when the address is invalid, and an empty address is accepted.
    email = email.toLower();
    if (!email.isEmpty() && !isValidEmail(email))
        reader.problem(key, QStringLiteral("Enter a valid email address."));
}

void checkGstin(BodyReader &reader, const QString &key, QString &gstin)
{
    gstin = gstin.toUpper();
    // Upper-casing comes before the check, so a lower-case GSTIN is read as its upper-case form;
    // an empty one is accepted.
    if (gstin.isEmpty() || isValidGstin(gstin))
        return;
    // A business owner reads this as it stands: say what a GSTIN looks like, or that one character is off.
    if (!hasGstinShape(gstin))
        reader.problem(key, QStringLiteral("A GSTIN has 15 characters: the 2-digit state code, the 10-character PAN "
                                           "and 3 more, for example 27AABCU9603R1ZN."));
    else
        reader.problem(key, QStringLiteral("This GSTIN is not valid: a character seems to be mistyped. Please check it "
                                           "against the GST registration certificate."));
}

void checkStateCode(BodyReader &reader, const QString &key, const QString &code)
{
    // Empty is accepted; any code the state table does not know is rejected.
    if (!code.isEmpty() && !gst::stateByCode(code))
        reader.problem(key, QStringLiteral("Choose a state or union territory from the list."));
}

void checkPan(BodyReader &reader, const QString &key, QString &pan)
{
    pan = pan.toUpper();
    if (!pan.isEmpty() && !isValidPan(pan))
        reader.problem(key, QStringLiteral("PAN must be 10 characters like AAAAA0000A."));
}

} // namespace dorvelta::server
