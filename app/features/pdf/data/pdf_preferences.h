#pragma once

#include "core/state/async_value.h"
#include "core/state/providers.h"
#include "features/pdf/domain/pdf_template.h"

#include <QObject>
#include <QRgb>

#include <QCoro/QCoroTask>

// The layout and brand colour of every PDF belong to this installation: they live in the preferences
// store, not on the service, and outlive sign-out and account deletion.
namespace PdfTemplateService {
inline const QString storageKey = QStringLiteral("pdf_template_v1");
// The stored layout; classic when nothing, or a text that names no layout, is stored.
QCoro::Task<PdfTemplate> load();
QCoro::Task<> save(PdfTemplate layout);
} // namespace PdfTemplateService

namespace PdfBrandService {
inline const QString storageKey = QStringLiteral("pdf_brand_color_v1");
// The stored 32-bit ARGB colour; #3A3AE8 when nothing usable is stored.
QCoro::Task<QRgb> load();
QCoro::Task<> save(QRgb color);
} // namespace PdfBrandService

// The chosen layout for the whole run. `select` writes first and changes the state only once the
// write succeeded; a failed write throws and leaves the state as it was.
class PdfTemplateNotifier : public QObject {
    Q_OBJECT
public:
    explicit PdfTemplateNotifier(state::Ref ref);
    const state::AsyncValue<PdfTemplate> &state() const { return _state.get(); }
    QCoro::Task<> select(PdfTemplate layout);

private:
    QCoro::Task<> _load();
    state::StateHolder<state::AsyncValue<PdfTemplate>> _state;
};

class PdfBrandColorNotifier : public QObject {
    Q_OBJECT
public:
    explicit PdfBrandColorNotifier(state::Ref ref);
    const state::AsyncValue<QRgb> &state() const { return _state.get(); }
    QCoro::Task<> select(QRgb color);

private:
    QCoro::Task<> _load();
    state::StateHolder<state::AsyncValue<QRgb>> _state;
};

extern const state::NotifierProvider<PdfTemplateNotifier, state::AsyncValue<PdfTemplate>> pdfTemplateProvider;
extern const state::NotifierProvider<PdfBrandColorNotifier, state::AsyncValue<QRgb>> pdfBrandColorProvider;

// What a reader uses: the loaded choice, or the default while it loads or after it failed.
PdfTemplate pdfTemplateOrDefault(const state::AsyncValue<PdfTemplate> &value);
QRgb pdfBrandColorOrDefault(const state::AsyncValue<QRgb> &value);
