#pragma once

#include "domain/money.h"
#include "http/api_error.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <optional>

namespace dorvelta::server {

// The request body as a JSON object; throws INVALID_JSON (400) otherwise.
QJsonObject parseJsonObject(const QByteArray &body);

class FieldErrors
{
public:
    void add(const QString &field, const QString &problem); // the first problem per field wins
    bool has(const QString &field) const;
    bool isEmpty() const { return m_problems.isEmpty(); }
    void throwIfAny() const; // VALIDATION_ERROR (422) with every problem found
    const FieldProblems &problems() const { return m_problems; }

private:
    FieldProblems m_problems;
    QSet<QString> m_fields; // the fields of m_problems, so add() stays cheap on big bodies
};

// Reads typed values out of a JSON object and records each problem under its key (with
// an optional prefix such as "items[2]."), so one answer can name every bad field. A
// message prefix ("Line 3: ") goes in front of every problem text, so a user who only
// sees the message still knows where to look.
class BodyReader
{
public:
    BodyReader(const QJsonObject &body, FieldErrors &errors, QString prefix = {},
               QString messagePrefix = {});

    bool has(const QString &key) const;
    // Trimmed text that must not be empty.
    QString requiredText(const QString &key, const QString &label, int maxLength);
    // Trimmed text; missing, null and empty all give an empty string.
    QString optionalText(const QString &key, const QString &label, int maxLength);
    std::optional<Number> requiredNumber(const QString &key, const QString &label);
    // A missing or null value gives the fallback.
    std::optional<Number> optionalNumber(const QString &key, const QString &label,
                                         std::optional<Number> fallback);
    std::optional<QDate> optionalDate(const QString &key, const QString &label);
    std::optional<QDate> requiredDate(const QString &key, const QString &label);
    bool flag(const QString &key, const QString &label, bool fallback);
    std::optional<QJsonArray> optionalArray(const QString &key, const QString &label);

    void problem(const QString &key, const QString &text);
    QString field(const QString &key) const { return m_prefix + key; }
    const QString &messagePrefix() const { return m_messagePrefix; }
    // For readers of nested objects, which report under this reader's prefix.
    FieldErrors &errors() const { return m_errors; }

private:
    std::optional<QDate> date(const QString &key, const QString &label, bool required);

    const QJsonObject &m_body;
    FieldErrors &m_errors;
    QString m_prefix;
    QString m_messagePrefix;
};

bool isValidEmail(const QString &email);
// 15 characters: state code, PAN, entity number, a letter or digit, and the check
// character computed over the first fourteen.
bool isValidGstin(const QString &gstin);
bool isValidPan(const QString &pan);
QChar gstinCheckCharacter(const QString &firstFourteen);

// "yyyy-MM-dd", or an ISO date-time whose calendar date is taken as written.
std::optional<QDate> parseApiDate(const QString &text);

// The common format checks of records that carry them; values are normalised in place
// (GSTIN and PAN upper-cased, e-mail lower-cased).
void checkEmail(BodyReader &reader, const QString &key, QString &email);
void checkGstin(BodyReader &reader, const QString &key, QString &gstin);
void checkPan(BodyReader &reader, const QString &key, QString &pan);
// A GST state code ("27") that must name a state or union territory; empty passes.
void checkStateCode(BodyReader &reader, const QString &key, const QString &code);

} // namespace dorvelta::server
