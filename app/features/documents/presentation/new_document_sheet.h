#pragma once

#include <QPointer>

class QWidget;
class Router;

// The documents page's "Create new document" sheet over `window`: a new quotation, a new invoice or
// the rate card, each pushed on `router` once the sheet has closed.
void showNewDocumentSheet(QWidget *window, QPointer<Router> router);
